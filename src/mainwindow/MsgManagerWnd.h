// The message center's main window: four tabs, one page per message kind
// below them, the empty-state texts of the kind shown, a button that clears
// that kind and one that switches to the desktop widget. The tabs' marks and
// the empty state follow the push store's notices.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <zelvo/gf/GFInterfaces.h>
#include <zelvo/pushrelay/MsgKind.h>
#include <zelvo/pushrelay/PushRelayApi.h>

#include "lists/CGFEventListenerHelper.h"
#include "lists/MsgPage.h"
#include "pushstore/MsgObserver.h"

class MsgManagerWnd : public MsgObserver {
 public:
  // Every tab's size; its text is drawn in the whole width at the tab style's font.
  static constexpr LONG kTabWidth = 88;
  static constexpr LONG kTabHeight = 24;

  MsgManagerWnd();
  // Tears down whatever is still set up, also when Destroy was never called.
  ~MsgManagerWnd() override;
  MsgManagerWnd(const MsgManagerWnd&) = delete;
  MsgManagerWnd& operator=(const MsgManagerWnd&) = delete;

  // Builds the window from the package's markup, the tabs and the current
  // kind's page, and shows it. False, showing nothing, when the markup or one
  // of its named elements is missing.
  bool Create();
  // Brings the window forward on the tab of `kind`. Does nothing for a window
  // whose Create failed.
  void Activate(MsgKind kind);
  // Idempotent; copes with a window that was never created.
  void Destroy();

  // The window has gone from the screen (the user closed it): tells the module,
  // which deletes this object. Nothing may touch `this` after the call.
  void OnClosed();

  void OnPushCommand(const PushCommand* command) override;

  bool IsCreated() const { return window_ != nullptr; }
  // The kind whose page was shown last.
  std::optional<MsgKind> ShownKind() const { return shownKind_; }
  IGFWin* Window() const { return window_.Get(); }
  IGFControl* Tab(MsgKind kind) const { return tabs_[Index(kind)].Get(); }
  MsgPage* Page(MsgKind kind) const { return pages_[Index(kind)].get(); }
  // The new-messages mark of the kind's tab is on the screen.
  bool HasMark(MsgKind kind) const;

  // The tab's element name and text key, and its report id on clear.
  static const char16_t* TabKey(MsgKind kind);
  static const char16_t* ClearReportId(MsgKind kind);

 private:
  static std::size_t Index(MsgKind kind) { return ToNumber(kind) - 1; }

  bool FindElements();
  void BuildTabs();
  void SetTabMark(MsgKind kind, bool on);
  // With `counted` (the opening), hands back the counts it read of the store.
  void ShowPage(MsgKind kind, std::optional<MsgCountsRecord>* counted = nullptr);
  // Every kind's counts in one read; nothing when the store cannot be asked.
  static std::optional<MsgCountsRecord> ReadCounts();
  // The empty state of the kind just shown: from its page's rows when they
  // tell, else from the counts, read then (and always with `counted`).
  std::optional<MsgCountsRecord> ShowEmptyState(MsgKind kind, const MsgPage* page,
                                                std::optional<MsgCountsRecord>* counted);
  // Marks the shown kind read unless the counts found nothing of it unread.
  static void MarkShownRead(MsgKind kind, const std::optional<MsgCountsRecord>& counts);
  // known: whether the shown kind has messages, when already known.
  void UpdateEmptyState(std::optional<bool> known = std::nullopt);
  // For the shown kind, whether it has messages left.
  std::optional<bool> NoteKindChanged(MsgKind kind, DWORD events);
  void ReleaseElements();

  HRESULT OnSwitchToWidget(const GFEvent* event);
  HRESULT OnClear(const GFEvent* event);
  HRESULT OnTabClick(const GFEvent* event);
  HRESULT OnKey(const GFEvent* event);
  HRESULT OnWindowDestroyed(IGFElement* element);

  ComPtr<IGFWin> window_;
  ComPtr<IGFElement> tabsPanel_;
  std::array<ComPtr<IGFElement>, 4> containers_;  // by kind
  ComPtr<IGFElement> wholePage_, staNoMsg_, staTeach_, frameTop_, imgLineTop_;
  std::optional<MsgKind> emptyTextsOf_;  // the kind whose texts the empty state shows
  ComPtr<IGFControl> btnSwitchToWidget_, btnClear_;
  ComPtr<IGFElement> shownContainer_;
  std::array<ComPtr<IGFControl>, 4> tabs_;
  std::array<std::unique_ptr<MsgPage>, 4> pages_;
  std::map<MsgKind, ComPtr<IGFElement>> shownContainers_;
  std::optional<MsgKind> shownKind_;
  // The loop's turn in which the shown kind was last marked read, until a
  // notice or a change of this window's own may have changed the store.
  std::optional<std::uint64_t> markedInTurn_;

  CGFEventListenerHelper<MsgManagerWnd> listeners_;
  ComPtr<CGFElementDestroyListener<MsgManagerWnd>> destroyListener_;
};
