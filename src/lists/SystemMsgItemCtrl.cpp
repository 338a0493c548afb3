/*
 * Shows one system message as a row: a title and time, then either a text body (sub kind 1) or an
 * app with image, name, detail line and button (sub kinds 2 and 3). Create needs the record to be
 * set; it asks for missing app data and makes a first layout, while MakeSeenParts makes the drawn
 * elements separately. LayoutFor fills parts_, which Paint draws and the pointer and click
 * handlers test against. Answers about downloads, installs and updates change the record or the
 * button and mostly end in Refresh, which lays the row out again because its height may have
 * changed.
 */
#include "lists/SystemMsgItemCtrl.h"

#include <algorithm>
#include <limits>

#include <zelvo/groundwork/UtilConvert.h>

#include "host/DesktopHelper.h"
#include "host/HostApi.h"
#include "host/PlatformAccess.h"
#include "host/UsageReports.h"
#include "hosting/AppPackage.h"
#include "pushstore/PushStore.h"

namespace {

// LayoutFor measures with this format and the text elements draw with it. The two must stay the
// same, or the lines would break elsewhere than the height allows for.
constexpr DWORD kTextFormat =
    GF_DT_WORDBREAK | GF_DT_NOPREFIX | GF_DT_EDITCONTROL | GF_DT_END_ELLIPSIS | GF_DT_FILL_WHEN_BROKEN;
constexpr DWORD kTimeFormat = GF_DT_SINGLELINE | GF_DT_NOPREFIX | GF_DT_END_ELLIPSIS;
constexpr DWORD kLinkColor = 0xFF0474CB;
constexpr DWORD kDarkColor = 0xFF333333;
constexpr DWORD kGreyColor = 0xFF808080;

struct ActionLook {
  const char16_t* textKey;
  const char16_t* skin;
};
constexpr ActionLook kInstallLook{u"MSG_CENTER_APP_INSTALL", u"MsgCenter_Btn_InstallApp"};
// By action kind 1 open, 2 play, 3 peruse.
constexpr ActionLook kInstalledLooks[] = {
    {u"MSG_CENTER_APP_OPEN", u"MsgCenter_Btn_OpenApp"},
    {u"MSG_CENTER_APP_PLAY", u"MsgCenter_Btn_Play"},
    {u"MSG_CENTER_APP_PERUSE", u"MsgCenter_Btn_Peruse"},
};

std::u16string Resource(const char16_t* name) {
  return ResourceRoot() + name;
}

std::string Utf8(const std::u16string& text) {
  return Util::Convert::Utf16ToUtf8(text);
}

}  // namespace

SystemMsgItemCtrl::SystemMsgItemCtrl() : MsgItemCtrlBase(u"MSG_CENTER_DEL_MSG_TIPS") {}

SystemMsgItemCtrl::~SystemMsgItemCtrl() = default;

HRESULT SystemMsgItemCtrl::Create(IGFElement* parent, DWORD flags) {
  if (!record_) return E_FAIL;
  const HRESULT created = TGFCustomControl::Create(parent, flags);
  if (FAILED(created)) return created;
  SpanListWidth();
  TakeCreated();

  // The host's and the download's answers can change the row's height: they
  // are asked for now, seen or not.
  if (AboutAnApp()) {
    // The icon is asked for with sub kind 3 too, where it stands in when the picture cannot be
    // fetched.
    if (record_->AppIconPath().empty()) HostApi::UpdateAppInfo(record_->AppId());
    if (record_->SubKind() == 3 && record_->PicturePath().empty() && !record_->PictureUrl().empty()) {
      // No image is chosen while the picture is on its way; OnDownloadFinished leads to the
      // choice.
      RequestDownload(record_->PictureUrl());
    } else {
      ChooseAppImage(false);
    }
  }

  // The download above may have answered at once and refreshed the row. A
  // text-only row shows nothing of an app: the app's events pass it by.
  if (record_) {
    if (AboutAnApp()) ObserveApp(record_->AppId());
    ApplyLayout(SpannedWidth(parent));
    FollowTimeTexts();
  }
  return S_OK;
}

void SystemMsgItemCtrl::MakeSeenParts() {
  pictures_ = RowPictures::Shared();
  // The resource root never changes: the paths are made once.
  static const std::u16string icon = Resource(u"system_msg_icon.png"), line = Resource(u"line_1.png");
  systemIcon_ = pictures_->Picture(icon);
  separator_ = pictures_->Picture(line);
  appImage_ = MakeGFElementOf(CLSID_GFImage);
  body_ = MakeRowText(kTextFormat);
  time_ = MakeRowText(kTimeFormat);
  // title_ also draws the app's name, and LayoutFor measures both texts at this weight of 700.
  title_ = MakeRowText(kTextFormat, 700);
  if (appImage_) {
    appImage_->SetDrawMode(GF_IMAGE_STRETCH);
    appImage_->SetDrawQuality(GF_QUALITY_BEST);
  }
  // A choice made before the image element existed is carried out now. Without one, the picture's
  // download is still awaited.
  if (imageChoice_) ChooseAppImage(*imageChoice_);

  // A text-only message has nothing to act on: it would only hide the button.
  if (record_->SubKind() != 1) action_ = MakeActionButton(actionRect_);
  UpdateActionButton();
}

HRESULT SystemMsgItemCtrl::OnDestroy() {
  loading_.Stop();
  // These two point to elements obtained from pictures_, so they are cleared before it is let go.
  systemIcon_ = separator_ = nullptr;
  pictures_.reset();
  return MsgItemCtrlBase::OnDestroy();
}

HRESULT SystemMsgItemCtrl::MatchMsg(DWORD msgId, DWORD time) {
  return record_ && record_->MsgId() == msgId && record_->Time() == time ? 0 : 1;
}

// A link counts only if a host can be read from it. The title's colour, the hand cursor and the
// click all ask here, so they agree.
bool SystemMsgItemCtrl::TitleLinks() const {
  return record_ && !UrlHost(record_->LinkUrl()).empty();
}

// The title ends at the leftmost of three limits. With W = 600 and tw = 80 these are 550, 517 less
// the gap and 578 less the gap, so the time decides.
LONG SystemMsgItemCtrl::TitleRight(LONG W, LONG tw) const {
  const LONG timeLeft = W - tw - 3;
  const LONG deleteLeft = W - 22;
  return std::min({W - 50, timeLeft - kTitleGap, deleteLeft - kTitleGap});
}

void SystemMsgItemCtrl::RefreshTimeTexts(DWORD now) {
  if (!record_ || !record_->RefreshTimeText(now)) return;
  const LONG W = CurrentWidth();
  const LONG tw = TimeTextWidth(record_->TimeText());
  const LONG titleRight = TitleRight(W, tw);
  const LONG room = titleRight - parts_.title.left, roomBefore = titleLimit_ - parts_.title.left;
  // Only a title that fits neither or just one of the two rooms is affected. With the title at 26,
  // a limit going from 510 to 500 changes the room from 484 to 474: a title 480 wide is laid out
  // again, one 300 wide is not. In that second case titleLimit_ keeps the value of the last
  // layout, so later comparisons still start from the limit the title was laid out with.
  if (titleRight != titleLimit_ && (titleWidth_ > room || titleWidth_ > roomBefore)) {
    // The title is cut at another place now: the row is laid out again.
    ApplyLayout(W);
    Invalidate(nullptr);
    return;
  }
  MoveTimeArea(&parts_.time, tw);
}

bool SystemMsgItemCtrl::AboutAnApp() const {
  return record_ && (record_->SubKind() == 2 || record_->SubKind() == 3);
}

// iconFallback matters only for sub kind 3 without a fetched picture: true shows the app's icon,
// false the default image. Sub kind 2 shows the icon either way, and an empty path ends in the
// default image.
void SystemMsgItemCtrl::ChooseAppImage(bool iconFallback) {
  // Chosen again from the record when the image is made.
  imageChoice_ = iconFallback;
  if (!record_ || !appImage_) return;
  std::u16string path;
  const std::u16string& icon = record_->AppIconPath();
  if (record_->SubKind() == 2) {
    path = icon;
  } else if (record_->SubKind() == 3) {
    path = !record_->PicturePath().empty() ? record_->PicturePath() : iconFallback ? icon : std::u16string();
  } else {
    return;
  }
  if (path.empty()) path = Resource(u"icon_default_48X48.png");
  appImage_->SetImageFile(path.c_str());
}

void SystemMsgItemCtrl::UpdateActionButton() {
  if (!action_ || !record_ || !AboutAnApp()) return;
  const ActionLook* look = &kInstallLook;
  if (HostApi::CheckAppInstalled(record_->AppId())) {
    const DWORD action = record_->ActionKind();
    // Action kind 2 takes entry 1, the play look. An installed app with a kind outside 1 to 3
    // gives null, and the button keeps the text and skin it has.
    look = action >= 1 && action <= 3 ? &kInstalledLooks[action - 1] : nullptr;
  }
  if (look) {
    action_->SetText(BundleText(look->textKey).c_str());
    action_->SetSkin(look->skin);
  }
  // While an install runs, Paint draws the loading animation in the button's place.
  action_->SetHidden(installing_ ? 1 : 0);
}

void SystemMsgItemCtrl::Refresh() {
  if (!record_) return;
  // The details are completed first, because the image choice and the layout below read them from
  // the record.
  record_->CompleteAppDetails();
  ChooseAppImage(true);
  UpdateActionButton();
  ApplyLayout(CurrentWidth());
  Invalidate(nullptr);
}

// Places the parts from top to bottom in a local Layout and stores it at the end. Without a record
// or a positive width the former layout stays.
void SystemMsgItemCtrl::LayoutFor(LONG W) {
  if (W <= 0 || !record_) return;
  Layout p;
  p.systemIcon = RECT{0, 0, 16, 16};

  // A text is measured once, within the room it has: one that does not fit
  // unbroken takes the whole room (the texts' format says so).
  auto fitText = [this](const std::u16string& text, LONG weight, LONG left, LONG availableRight) {
    return Measures().Measure(text, kTextFormat, weight, std::max<LONG>(0, availableRight - left));
  };

  // The title ends before the time and the delete button, its last line cut
  // with an ellipsis.
  const LONG tw = TimeTextWidth(record_->TimeText());
  titleLimit_ = TitleRight(W, tw);
  const SIZE title = fitText(record_->Title(), 700, 26, titleLimit_);
  // Unbroken, the title is as wide as it measured; broken, wider than any room.
  titleWidth_ = title.cx < titleLimit_ - 26 ? title.cx : std::numeric_limits<LONG>::max();
  p.title = RECT{26, 0, 26 + title.cx, std::min(title.cy, kTitleMaxHeight)};

  p.time = RECT{W - tw - 3, p.title.top + 2, W - 3, p.title.bottom + 2};
  deleteRect_ = RECT{W - 22, p.title.top + 4, W - 5, p.title.top + 21};

  const LONG y = p.title.bottom;
  LONG next = y + 8;
  if (record_->SubKind() == 1 && record_->Body().empty()) {
    // A title alone: no empty line where the body would be.
    next = y + 11;
  } else if (record_->SubKind() == 1) {
    const SIZE body = fitText(record_->Body(), 400, 26, W - 50);
    p.body = RECT{26, y + 8, 26 + body.cx, y + 8 + body.cy};
    next = p.body.bottom + 11;
  } else if (AboutAnApp()) {
    const bool picture = record_->SubKind() == 3 && !record_->PicturePath().empty();
    // The picture takes 125 x 75 and the icon 48 x 48, so the texts beside them start at x 161 or
    // 84.
    p.appImage = picture ? RECT{26, y + 8, 151, y + 83} : RECT{26, y + 8, 74, y + 56};
    const LONG x0 = p.appImage.right + 10;

    const LONG nw = Measures().Measure(record_->AppName(), kTextFormat, 700).cx;
    // The name stops 80 short of the right edge. With W = 600 and x0 = 84 the room is 436: a name
    // 500 wide ends at 520, one 100 wide at 184.
    p.appName = RECT{x0, y + 8, W - x0 - 80 < nw ? W - 80 : x0 + nw, y + 23};

    const RECT button = actionRect_;
    // The button keeps its size and only moves. The place is stored even before the button exists,
    // since MakeSeenParts creates it there.
    actionRect_ = RECT{W - 20 - RectWidth(button), p.appName.top, W - 20, p.appName.top + RectHeight(button)};
    if (action_) action_->SetRect(&actionRect_);

    p.detail = RECT{x0, p.appName.bottom + 6, W - 20, p.appName.bottom + 61};
    const SIZE detail = Measures().Measure(record_->AppDetailLine(), kTextFormat, 400, RectWidth(p.detail));
    if (detail.cy < 55) p.detail.bottom = p.detail.top + detail.cy;
    // The separator goes below the lower of image and detail. With an icon and y = 20, the icon
    // ends at 76 and the detail starts at 49: a detail 16 high ends at 65, so next is 92, while
    // the full 55 ends at 104 and gives 118.
    next = p.detail.bottom > p.appImage.bottom ? p.detail.bottom + 14 : p.appImage.bottom + 16;
  }
  p.separator = RECT{0, next, W, next + 1};
  height_ = next + 14;
  parts_ = p;
}

void SystemMsgItemCtrl::Paint(GFCanvas* canvas) {
  const PartPainter painter{canvas};
  painter.Draw(systemIcon_, parts_.systemIcon);
  painter.DrawText(title_.Get(), record_->Title(), TitleLinks() ? kLinkColor : kDarkColor, parts_.title);
  // The delete button's square lies over the right end of the time, so the time gives way while
  // the row is hovered.
  if (!hovered_) painter.DrawText(time_.Get(), record_->TimeText(), kGreyColor, parts_.time);
  if (record_->SubKind() == 1 && !record_->Body().empty()) {
    painter.DrawText(body_.Get(), record_->Body(), kDarkColor, parts_.body);
  } else if (AboutAnApp()) {
    painter.Draw(appImage_.Get(), parts_.appImage);
    painter.DrawText(title_.Get(), record_->AppName(), kLinkColor, parts_.appName);
    painter.DrawText(body_.Get(), record_->AppDetailLine(), kGreyColor, parts_.detail);
    if (installing_) loading_.DrawOver(canvas, action_.Get());
  }
  painter.Draw(separator_, parts_.separator);
}

void SystemMsgItemCtrl::OnPointerAt(POINT point) {
  if (!record_) return;
  // A title without a link falls through to the plain arrow and an empty tooltip.
  if (HotAreaHolds(parts_.title, point)) {
    if (TitleLinks()) {
      SetCursor(u"hand");
      return;
    }
  } else if (AboutAnApp() && (HotAreaHolds(parts_.appImage, point) || HotAreaHolds(parts_.appName, point))) {
    SetCursor(u"hand");
    SetTooltip(BundleText(u"MSG_CENTER_APP_DETAIL_TIPS").c_str());
    return;
  }
  SetCursor(u"arrow");
  SetTooltip(u"");
}

void SystemMsgItemCtrl::OnClickAt(POINT point) {
  if (!record_) return;
  if (HotAreaHolds(parts_.title, point)) {
    if (TitleLinks()) OpenWebPage(record_->LinkUrl(), WebPageOption::kAll, HostWindow());
    // A click on the title ends here even when it has no link, so it never opens the app's
    // details.
    return;
  }
  if (AboutAnApp() && (HotAreaHolds(parts_.appImage, point) || HotAreaHolds(parts_.appName, point))) {
    UsageReports::ButtonReport(UsageReports::kSystemRowAppDetail);
    OpenAppDetail(record_->AppId(), StartSource::kSystem);
  }
}

HRESULT SystemMsgItemCtrl::OnDeleteClick(const GFEvent*) {
  if (!record_) return S_OK;
  UsageReports::ButtonReport(UsageReports::kSystemRowDeleted);
  // Only the stored message is deleted; the row does not take itself out here.
  PushStore::PushDeleteSystemMsg(record_->MsgId(), record_->Time());
  return S_OK;
}

HRESULT SystemMsgItemCtrl::OnActionClick(const GFEvent*) {
  if (!record_) return S_OK;
  // A result of 0 from the offline check ends the click before anything is reported or started.
  if (DesktopHelper::ZDOfflineLogic(DesktopHelper::kOfflineCheckAction, HostWindow(), 0, 0) == 0) return S_OK;
  const DWORD appId = record_->AppId();
  if (HostApi::CheckAppInstalled(appId)) {
    UsageReports::ButtonReport(UsageReports::kSystemRowRunApp);
    RunAppWithSource(appId, record_->LaunchParam(), StartSource::kSystem);
    return S_OK;
  }
  UsageReports::ButtonReport(UsageReports::kSystemRowInstall);
  if (!HostApi::InstallApp(appId)) return S_OK;

  RECT screen{};
  GetScreenRect(&screen);
  // The animation starts from the app image's place on the screen, hence the row's screen
  // rectangle.
  const RECT from = FlyInRect(screen, parts_.appImage);
  DesktopHelper::ZDDoPreInstallAnimation(appId, Utf8(record_->AppIconPath()).c_str(), from.left, from.top,
                                         from.right, from.bottom);
  // Set before UpdateActionButton, which hides the button by this flag.
  installing_ = true;
  if (loading_.Start([this] { Invalidate(nullptr); })) {
    UpdateActionButton();
    Invalidate(nullptr);
  }
  return S_OK;
}

void SystemMsgItemCtrl::OnDownloadFinished(const std::u16string& url, const std::u16string& localFile,
                                           bool succeeded) {
  if (!record_ || record_->SubKind() != 3 || url != record_->PictureUrl()) return;
  if (succeeded) {
    record_->SetPicturePath(localFile);
    Refresh();
  } else if (record_->AppIconPath().empty()) {
    // Neither picture nor icon is at hand, so the host is asked for the app's data. With an icon
    // known, Refresh below falls back to it.
    HostApi::UpdateAppInfo(record_->AppId());
  } else {
    Refresh();
  }
}

void SystemMsgItemCtrl::OnInstallFinished(DWORD appId, bool succeeded) {
  if (!record_ || appId != record_->AppId()) return;
  if (installing_) EndInstall(loading_, installing_, succeeded, HostWindow());
  // Runs also for an install this row did not start, so that its button still changes from install
  // to the app's action.
  Refresh();
}

void SystemMsgItemCtrl::OnUninstalled(DWORD appId, bool flag) {
  if (!record_ || appId != record_->AppId() || !flag) return;
  // The layout does not depend on whether the app is installed, so a new button look and a repaint
  // are enough.
  UpdateActionButton();
  Invalidate(nullptr);
}

void SystemMsgItemCtrl::OnUpdated(DWORD appId, bool flag) {
  if (!record_ || appId != record_->AppId() || !flag) return;
  // An update may bring another name, detail line or icon, and with them another row height, so
  // the whole row is refreshed.
  Refresh();
}
