// The row of one app the user shared: the app (icon, name, detail text) with
// the time of the latest share, the friends it went to as avatars, and a link
// to share it again. It has no action button.
#pragma once

#include <memory>
#include <vector>

#include "lists/ComposedAvatars.h"
#include "lists/DeferredPicture.h"
#include "lists/MsgItemCtrlBase.h"
#include "lists/RowPictures.h"
#include "model/MyShareMsg.h"

struct IMyShareMsgItemCtrl : IGFControl {
  static constexpr IID iid = MakeGuid("9a290343-3407-4bfd-9501-e34c88973551");
  // The row owns the record from now on, the one before it deleted; E_FAIL
  // for null.
  virtual HRESULT SetMsg(std::unique_ptr<MyShareMsg> record) = 0;
  // 0 when the row shows that share, else 1. A share with its own picture is
  // named by its description (UTF-8, byte for byte) when descriptionKey is not
  // null, else by its first friend's time.
  virtual HRESULT MatchMsg(DWORD appId, DWORD shareKind, const char* descriptionKey, DWORD thirdKey) = 0;

 protected:
  ~IMyShareMsgItemCtrl() = default;
};

constexpr CLSID CLSID_MyShareMsgItemCtrl = MakeGuid("04262b16-266b-4b74-9981-ee7af9440d26");
inline constexpr char16_t kMyShareMsgItemCtrlProgId[] = u"MyShareMsgItemCtrl.MyShareMsgItemCtrl.1";

class MyShareMsgItemCtrl : public MsgItemCtrlBase<MyShareMsgItemCtrl, IMyShareMsgItemCtrl, MyShareMsg> {
 public:
  static constexpr LONG kAvatarLeft = 110;
  static constexpr LONG kAvatarStep = 38;
  static constexpr LONG kAvatarSide = 28;
  static constexpr LONG kHoverGrowth = 3;

  MyShareMsgItemCtrl();
  ~MyShareMsgItemCtrl() override;

  HRESULT Create(IGFElement* parent, DWORD flags) override;
  HRESULT OnDestroy() override;
  HRESULT MatchMsg(DWORD appId, DWORD shareKind, const char* descriptionKey, DWORD thirdKey) override;
  // Reads the app's details again, reloads the icon, lays out for the client
  // rectangle and repaints; 1 without a record.
  virtual HRESULT Refresh();

  struct Layout {
    RECT appIcon{}, appName{}, time{}, detail{}, label{}, link{}, separator{};
    LONG y = 0;  // the line of the friends
  };
  // The layout, with the places of what only a seen row draws (measured now
  // if the row was not seen yet).
  const Layout& Parts();
  // Entry i's drawn square (from 0) and the square the pointer finds it in,
  // one pixel higher.
  RECT AvatarSquare(std::size_t i) const;
  RECT AvatarHotSquare(std::size_t i) const;
  int HoveredIndex() const { return hoveredIndex_; }
  const std::u16string& Tooltip() const { return tooltip_; }

  // What the last paint drew: each avatar's entry and square, and where "等好友" went.
  struct Painted {
    std::vector<std::pair<std::size_t, RECT>> avatars;
    RECT moreFriends{};
    bool label = false;
  };
  const Painted& LastPaint() const { return painted_; }

  // AppInfoObserver
  void OnDownloadFinished(const std::u16string& url, const std::u16string& localFile,
                          bool succeeded) override;
  void OnUpdated(DWORD appId, bool flag) override;
  void OnDataCenterNotice(DWORD first, DWORD second) override;

  // The base's hooks.
  void MakeSeenParts();
  void LayoutFor(LONG width);
  void Paint(GFCanvas* canvas);
  void OnPointerAt(POINT point);
  void OnClickAt(POINT point);
  HRESULT OnDeleteClick(const GFEvent* event);
  void RefreshTimeTexts(DWORD now);
  // The app's detail line and the share's description, as the row shows them.
  std::u16string DetailText() const;

 private:
  int AvatarIndexAt(POINT point) const;
  void SetHoveredIndex(int index);
  void ShowTooltip(std::u16string text);
  // What the avatar of entry i says: when the user shared the app with whom.
  std::u16string AvatarTooltip(std::size_t i) const;
  void ShareAppAgain();
  LONG ClientWidth();
  void PlaceDrawnParts(LONG width);

  DeferredPicture appIcon_;
  ComPtr<IGFElement> detail_, label_, time_, title_;
  // The avatar frames and the separator, shared with the other rows.
  std::shared_ptr<RowPictures> pictures_;
  IGFElement* frame_ = nullptr;
  IGFElement* hoveredFrame_ = nullptr;
  std::u16string frameFile_, hoveredFrameFile_;
  IGFElement* separator_ = nullptr;
  std::u16string linkText_, tooltip_;
  ComposedAvatars avatars_;
  Layout parts_;
  // Whether the layout places the app's name, the time and the link.
  bool placesDrawnParts_ = false;
  Painted painted_;
  int hoveredIndex_ = -1;
};
