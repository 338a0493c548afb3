// The row of one system message: a plain text message (sub-kind 1), or one
// about an app with its icon (2) or a picture (3) and a button that installs,
// opens, plays or lets the user peruse the app.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "lists/InstallLoading.h"
#include "lists/MsgItemCtrlBase.h"
#include "lists/RowPictures.h"
#include "model/SystemMsg.h"

struct ISystemMsgItemCtrl : IGFControl {
  static constexpr IID iid = MakeGuid("0008e90d-969e-43e8-a1a2-0c35899f4f9a");
  // The row owns the record from now on; E_FAIL for null.
  virtual HRESULT SetMsg(std::unique_ptr<SystemMsg> record) = 0;
  // 0 when the row shows the message of that id and time, else 1.
  virtual HRESULT MatchMsg(DWORD msgId, DWORD time) = 0;

 protected:
  ~ISystemMsgItemCtrl() = default;
};

constexpr CLSID CLSID_SystemMsgItemCtrl = MakeGuid("1d0473f4-5371-47ae-8583-670567b7f08d");
inline constexpr char16_t kSystemMsgItemCtrlProgId[] = u"SystemMsgItemCtrl.SystemMsgItemCtrl.1";

class SystemMsgItemCtrl : public MsgItemCtrlBase<SystemMsgItemCtrl, ISystemMsgItemCtrl, SystemMsg> {
 public:
  // Where the action button sits until the first layout moves it.
  static constexpr RECT kActionButtonStart{517, 58, 585, 80};
  // The title never takes more than this height.
  static constexpr LONG kTitleMaxHeight = 54;
  // Room kept between the title and the time (or the delete button shown in
  // its place on hover).
  static constexpr LONG kTitleGap = 8;

  SystemMsgItemCtrl();
  ~SystemMsgItemCtrl() override;

  HRESULT Create(IGFElement* parent, DWORD flags) override;
  HRESULT OnDestroy() override;
  HRESULT MatchMsg(DWORD msgId, DWORD time) override;

  // The parts' rectangles, in row coordinates.
  struct Layout {
    RECT systemIcon{}, title{}, time{}, body{}, appImage{}, appName{}, detail{}, separator{};
  };
  const Layout& Parts() const { return parts_; }
  bool Installing() const { return installing_; }
  IGFControl* ActionButton() {
    MakeParts();
    return action_.Get();
  }
  IGFElement* LoadingAnimation() const { return loading_.Element(); }

  // AppInfoObserver
  void OnDownloadFinished(const std::u16string& url, const std::u16string& localFile,
                          bool succeeded) override;
  void OnInstallFinished(DWORD appId, bool succeeded) override;
  void OnUninstalled(DWORD appId, bool flag) override;
  void OnUpdated(DWORD appId, bool flag) override;

  // The base's hooks.
  void MakeSeenParts();
  void LayoutFor(LONG width);
  void Paint(GFCanvas* canvas);
  void OnPointerAt(POINT point);
  void OnClickAt(POINT point);
  HRESULT OnDeleteClick(const GFEvent* event);
  HRESULT OnActionClick(const GFEvent* event);
  void RefreshTimeTexts(DWORD now);

 private:
  bool AboutAnApp() const;
  void ChooseAppImage(bool iconFallback);
  void UpdateActionButton();
  void Refresh();
  // The link of the title, when it is one the browser may open.
  bool TitleLinks() const;
  // Where the title has to end for a time text of width tw in a row of width W.
  LONG TitleRight(LONG W, LONG tw) const;

  ComPtr<IGFElement> appImage_, body_, time_, title_;
  // The system icon and the separator, shared with the other rows.
  std::shared_ptr<RowPictures> pictures_;
  IGFElement* systemIcon_ = nullptr;
  IGFElement* separator_ = nullptr;
  InstallLoading loading_;
  // The title's own width when it fits unbroken (else the largest width), and
  // where it has to end.
  LONG titleWidth_ = 0, titleLimit_ = 0;
  ComPtr<IGFControl> action_;
  // Where the action button goes, kept by the layout until the button is made.
  RECT actionRect_ = kActionButtonStart;
  // The last choice of the app image (whether the icon stands in for a
  // missing picture), shown once the image element is made.
  std::optional<bool> imageChoice_;
  Layout parts_;
};
