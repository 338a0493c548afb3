// The row of friends' shares of one app: the latest sharer (avatar, name, time,
// words), the app in a bubble (icon, name, detail text, a "share" link and a
// button that opens or installs it), and a strip with the avatars of the
// friends who shared it before.
#pragma once

#include <memory>
#include <vector>

#include "lists/ComposedAvatars.h"
#include "lists/DeferredPicture.h"
#include "lists/InstallLoading.h"
#include "lists/MsgItemCtrlBase.h"
#include "lists/RowPictures.h"
#include "model/ShareMsg.h"

struct IShareMsgItemCtrl : IGFControl {
  static constexpr IID iid = MakeGuid("9e9ea435-dad1-4f5c-9a8d-275d0f8905d0");
  // The row owns the record from now on; E_FAIL for null.
  virtual HRESULT SetMsg(std::unique_ptr<ShareMsg> record) = 0;
  // 0 when the row shows the share of that app and kind (and, for a share
  // with its own picture, whose latest friend shared at thirdKey), else 1.
  virtual HRESULT MatchMsg(DWORD appId, DWORD shareKind, DWORD thirdKey) = 0;

 protected:
  ~IShareMsgItemCtrl() = default;
};

constexpr CLSID CLSID_ShareMsgItemCtrl = MakeGuid("53a62bdd-201c-4876-aaf2-3d89818c856a");
inline constexpr char16_t kShareMsgItemCtrlProgId[] = u"ShareMsgItemCtrl.ShareMsgItemCtrl.1";

class ShareMsgItemCtrl : public MsgItemCtrlBase<ShareMsgItemCtrl, IShareMsgItemCtrl, ShareMsg> {
 public:
  static constexpr RECT kActionButtonStart{517, 58, 585, 80};
  static constexpr LONG kStripSide = 28;
  static constexpr LONG kStripStep = 38;
  static constexpr LONG kStripLeft = 122;
  static constexpr LONG kFirstAvatarSide = 40;
  static constexpr LONG kHoverGrowth = 3;

  ShareMsgItemCtrl();
  ~ShareMsgItemCtrl() override;

  HRESULT Create(IGFElement* parent, DWORD flags) override;
  HRESULT OnDestroy() override;
  HRESULT MatchMsg(DWORD appId, DWORD shareKind, DWORD thirdKey) override;
  // Reads the app's details again, reloads the icon, updates the button, lays
  // out for the current width and repaints; 1 without a record.
  virtual HRESULT Refresh();

  struct Layout {
    RECT avatar{}, name{}, time{}, words{}, appIcon{}, appName{}, link{}, detail{}, bubble{}, others{}, more{},
        separator{};
    LONG stripTop = 0;
  };
  // The layout, with the places of what only a seen row draws (measured now
  // if the row was not seen yet).
  const Layout& Parts();
  // Entry i's square in the strip (i from 1), as the pointer finds it.
  RECT StripSquare(std::size_t i) const;
  int HoveredIndex() const { return hoveredIndex_; }
  bool Installing() const { return installing_; }
  IGFControl* ActionButton() {
    MakeParts();
    return action_.Get();
  }
  IGFElement* LoadingAnimation() const { return loading_.Element(); }
  const ComposedAvatars& Avatars() const { return avatars_; }
  // The tooltip the pointer last set.
  const std::u16string& Tooltip() const { return tooltip_; }

  // What the last paint drew: each strip avatar's entry and square, and
  // whether the more-friends label was there.
  struct Painted {
    std::vector<std::pair<std::size_t, RECT>> strip;
    bool moreLabel = false;
  };
  const Painted& LastPaint() const { return painted_; }

  // AppInfoObserver
  void OnDownloadFinished(const std::u16string& url, const std::u16string& localFile,
                          bool succeeded) override;
  void OnInstallFinished(DWORD appId, bool succeeded) override;
  void OnUninstalled(DWORD appId, bool flag) override;
  void OnUpdated(DWORD appId, bool flag) override;
  void OnDataCenterNotice(DWORD first, DWORD second) override;

  // The base's hooks.
  void MakeSeenParts();
  void LayoutFor(LONG width);
  void Paint(GFCanvas* canvas);
  void OnPointerAt(POINT point);
  void OnClickAt(POINT point);
  HRESULT OnDeleteClick(const GFEvent* event);
  HRESULT OnActionClick(const GFEvent* event);
  void RefreshTimeTexts(DWORD now);
  // The app's detail line and the share's description, as the row shows them.
  std::u16string DetailText() const;

 private:
  const FriendEntry* FirstEntry() const;
  void UpdateActionButton();
  void PlaceDrawnParts(LONG width);
  // The strip entry under the point, or -1.
  int StripIndexAt(POINT point) const;
  void SetHoveredIndex(int index);
  void ShareAppAgain();
  void ShowTooltip(std::u16string text);

  DeferredPicture appIcon_;
  ComPtr<IGFElement> words_, time_, title_;
  // The avatar frame (the first friend's, the strip's and the hovered one are
  // one picture), the bubble and the separator, shared with the other rows.
  std::shared_ptr<RowPictures> pictures_;
  IGFElement* frame_ = nullptr;
  std::u16string frameFile_;
  IGFElement* bubble_ = nullptr;
  IGFElement* separator_ = nullptr;
  ComPtr<IGFControl> action_;
  // Where the action button goes, kept by the layout until the button is made.
  RECT actionRect_ = kActionButtonStart;
  std::u16string linkText_, moreText_, othersText_, tooltip_;
  InstallLoading loading_;
  ComposedAvatars avatars_;
  Layout parts_;
  // Whether the layout places the time, the app's name and the link.
  bool placesDrawnParts_ = false;
  Painted painted_;
  int hoveredIndex_ = -1;
};
