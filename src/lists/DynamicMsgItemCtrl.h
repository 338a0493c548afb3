// The row of one app on the dynamic tab: the app's icon, a title with its name
// and unread count, its newest messages as lines with their times, and two
// actions shown while the pointer is over the row: shield the app's messages,
// delete them. The parts come from the package's markup; the lines are made
// here.
//
// A row made with CreateUnbuilt takes only its height at first: its parts, and
// the app's details it shows, are built when it is first painted, gets a
// message, or anything asks for a part (the accessors below, FindChild and the
// child list, a title or shield refresh). Most rows of a long list are never
// seen.
#pragma once

#include <compare>
#include <memory>
#include <string>
#include <vector>

#include "lists/MsgItemCtrlCore.h"
#include "model/DynamicMsg.h"

struct IDynamicMsgItemCtrl : IGFControl {
  static constexpr IID iid = MakeGuid("2a988cd5-4919-43e6-9144-a3d0feb7ae79");
  // The row owns the record from now on; E_FAIL for null.
  virtual HRESULT SetMsg(std::unique_ptr<DynamicMsg> record) = 0;
  // 0 when the row shows that app, else 1.
  virtual HRESULT MatchMsg(DWORD appId) = 0;
  // Reads the app's unread count again and shows it.
  virtual HRESULT RefreshTitle() = 0;
  // Reads again whether the app is shielded and shows it; E_FAIL, changing
  // nothing, when the platform does not answer.
  virtual HRESULT RefreshShieldState() = 0;

 protected:
  ~IDynamicMsgItemCtrl() = default;
};

constexpr CLSID CLSID_DynamicMsgItemCtrl = MakeGuid("45bc3597-d5d1-49a8-bc40-1ced5bc4fc6d");
inline constexpr char16_t kDynamicMsgItemCtrlProgId[] = u"DynamicMsgItemCtrl.DynamicMsgItemCtrl.1";

class DynamicMsgItemCtrl : public MsgItemCtrlCore<DynamicMsgItemCtrl, IDynamicMsgItemCtrl, DynamicMsg> {
 public:
  static constexpr DWORD kReadColor = 0xFF808080;
  static constexpr DWORD kUnreadColor = 0xFF333333;
  static constexpr DWORD kShieldColor = 0xFF0474CB;
  static constexpr DWORD kShieldedColor = 0xFF808080;
  // A line's text longer than this many characters gets the whole text as its tooltip.
  static constexpr std::size_t kTooltipAfter = 30;
  // "MsgContainer"'s own children, ahead of the lines.
  static constexpr LONG kOwnChildren = 2;

  // What a row's height follows: rows of one shape are of one height.
  struct Shape {
    std::size_t lines = 0;
    bool more = false;  // the "......" line
    auto operator<=>(const Shape&) const = default;
  };
  static Shape ShapeOf(const DynamicMsg& msg);

  DynamicMsgItemCtrl() = default;

  // Builds the whole row at once.
  HRESULT Create(IGFElement* parent, DWORD flags) override;
  // Takes its place in the parent at `height`, the height a built row of its
  // shape has; the parts wait (see above). E_FAIL without a record or parent.
  HRESULT CreateUnbuilt(IGFElement* parent, LONG height);
  // Builds the parts now if they wait; whether the row has them.
  bool BuildParts();
  bool Built() const { return !unbuilt_ && wholePage_; }

  HRESULT HandleMessage(GFMessage* message, BOOL* handled) override;
  HRESULT CalcSize(SIZE* size) override;
  HRESULT FindChild(LPCWSTR name, REFIID iid, void** child) override;
  LONG GetChildCount() override;
  HRESULT GetChildAt(LONG index, IGFElement** child) override;
  HRESULT MatchMsg(DWORD appId) override;
  HRESULT RefreshTitle() override;
  HRESULT RefreshShieldState() override;

  IGFElement* MsgContainer() { return BuildParts() ? msgContainer_.Get() : nullptr; }
  IGFElement* ShieldMsg() { return BuildParts() ? shield_.Get() : nullptr; }
  IGFControl* BtnDelete() { return BuildParts() ? delete_.Get() : nullptr; }
  IGFElement* WholePage() { return BuildParts() ? wholePage_.Get() : nullptr; }

  HRESULT OnOpenApp(const GFEvent* event);
  HRESULT OnShield(const GFEvent* event);
  HRESULT OnDelete(const GFEvent* event);
  void RefreshTimeTexts(DWORD now);

 private:
  bool BuildFromMarkup();
  // The parts under `under`: the row, or the tree they are built in apart.
  bool FindParts(IGFElement* under);
  // fitRow: the row takes its parts' height too (they are in it already).
  bool Fill(bool fitRow);
  void Listen();
  void ShowTitle();
  void BuildLines();
  void FitParts();
  void FitRow();

  ComPtr<IGFElement> wholePage_, msgContainer_, title_, image_, shield_;
  ComPtr<IGFControl> delete_;
  // The lines' time texts, in the record's order of entries.
  std::vector<ComPtr<IGFElement>> lineTimes_;
  // Made by CreateUnbuilt and not built yet: the height it holds meanwhile.
  bool unbuilt_ = false;
  LONG unbuiltHeight_ = 0;
};
