#include "lists/ShareMsgItemCtrl.h"

#include <algorithm>

#include <zelvo/groundwork/UtilConvert.h>
#include <zelvo/libs/LinkedPlatformApi.h>

#include "host/DesktopHelper.h"
#include "host/HostApi.h"
#include "host/PlatformAccess.h"
#include "host/UsageReports.h"
#include "hosting/AppPackage.h"
#include "lists/SharePicture.h"
#include "lists/ShareWindowRequest.h"
#include "pushstore/PushStore.h"

namespace {

constexpr DWORD kWordsFormat = GF_DT_WORDBREAK | GF_DT_NOPREFIX | GF_DT_EDITCONTROL | GF_DT_END_ELLIPSIS;
constexpr DWORD kLineFormat = GF_DT_SINGLELINE | GF_DT_NOPREFIX | GF_DT_END_ELLIPSIS;
constexpr DWORD kLinkColor = 0xFF0474CB;
constexpr DWORD kDarkColor = 0xFF333333;
constexpr DWORD kGreyColor = 0xFF808080;

}  // namespace

ShareMsgItemCtrl::ShareMsgItemCtrl() : MsgItemCtrlBase(u"MSG_CENTER_DEL_SHARE_TIPS") {}

ShareMsgItemCtrl::~ShareMsgItemCtrl() = default;

HRESULT ShareMsgItemCtrl::Create(IGFElement* parent, DWORD flags) {
  if (!record_) return E_FAIL;
  const HRESULT created = TGFCustomControl::Create(parent, flags);
  if (FAILED(created)) return created;
  SpanListWidth();

  if (record_->FriendEntries().empty()) return E_FAIL;
  TakeCreated();
  appIcon_.Show(record_->AppIconPath());
  if (record_->ShareKind() == ShareMsg::kShareWithOwnPicture && !record_->PictureUrl().empty()) {
    RequestDownload(record_->PictureUrl());
  }

  if (record_) {
    ObserveApp(record_->AppId());
    ApplyLayout(SpannedWidth(parent));
    FollowTimeTexts();
  }
  return S_OK;
}

void ShareMsgItemCtrl::MakeSeenParts() {
  record_->CompleteLooks();
  Parts();
  pictures_ = RowPictures::Shared();
  frameFile_ = ResourceRoot() + u"headcover_normal.gft";
  frame_ = pictures_->Picture(frameFile_);
  bubble_ = pictures_->Picture(ResourceRoot() + u"bg_tanchukuang_small.gft");
  separator_ = pictures_->Picture(ResourceRoot() + u"line_1.png");
  words_ = MakeRowText(kWordsFormat);
  time_ = MakeRowText(kLineFormat);
  title_ = MakeRowText(kLineFormat, 700);
  moreText_ = BundleText(u"MSG_CENTER_FRIENDS");
  othersText_ = BundleText(u"MSG_CENTER_OTHER_SHARER");

  action_ = MakeActionButton(actionRect_);
  UpdateActionButton();
}

HRESULT ShareMsgItemCtrl::OnDestroy() {
  loading_.Stop();
  avatars_.Clear();
  frame_ = bubble_ = separator_ = nullptr;
  pictures_.reset();
  return MsgItemCtrlBase::OnDestroy();
}

HRESULT ShareMsgItemCtrl::MatchMsg(DWORD appId, DWORD shareKind, DWORD thirdKey) {
  if (!record_ || record_->AppId() != appId || record_->ShareKind() != shareKind) return 1;
  if (shareKind == ShareMsg::kShareOfApp) return 0;
  if (shareKind != ShareMsg::kShareWithOwnPicture || thirdKey == 0) return 1;
  const FriendEntry* first = FirstEntry();
  return first && first->Time() == thirdKey ? 0 : 1;
}

HRESULT ShareMsgItemCtrl::Refresh() {
  if (!record_) return 1;
  record_->CompleteAppDetails();
  appIcon_.Show(record_->AppIconPath());
  UpdateActionButton();
  ApplyLayout(CurrentWidth());
  Invalidate(nullptr);
  return 0;
}

const FriendEntry* ShareMsgItemCtrl::FirstEntry() const {
  return record_ && !record_->FriendEntries().empty() ? record_->FriendEntries().front().get() : nullptr;
}

std::u16string ShareMsgItemCtrl::DetailText() const {
  std::u16string text = record_->AppDetailLine();
  if (!text.empty() && !record_->Description().empty()) text += u'\n';
  return text + record_->Description();
}

void ShareMsgItemCtrl::UpdateActionButton() {
  if (!action_ || !record_) return;
  if (ZVCheckAppInstalled(record_->AppId())) {
    action_->SetText(BundleText(u"MSG_CENTER_APP_OPEN").c_str());
    action_->SetSkin(u"MsgCenter_Btn_OpenApp");
  } else {
    action_->SetText(BundleText(u"MSG_CENTER_APP_INSTALL").c_str());
    action_->SetSkin(u"MsgCenter_Btn_InstallApp");
  }
  action_->SetHidden(installing_ ? 1 : 0);
}

RECT ShareMsgItemCtrl::StripSquare(std::size_t i) const {
  const LONG left = kStripLeft + kStripStep * static_cast<LONG>(i - 1);
  return RECT{left, parts_.stripTop, left + kStripSide, parts_.stripTop + kStripSide};
}

void ShareMsgItemCtrl::LayoutFor(LONG W) {
  if (W <= 0 || !record_) return;
  const FriendEntry* first = FirstEntry();
  Layout p;
  p.avatar = RECT{0, 0, kFirstAvatarSide, kFirstAvatarSide};
  p.name = RECT{50, 0, W - 80, 15};
  deleteRect_ = RECT{W - 22, 4, W - 5, 21};

  RowMeasures& measures = Measures();
  const LONG wordsHeight = measures.Measure(first ? first->ShareWords() : u"", kWordsFormat, 400, W - 80 - 50).cy;
  p.words = RECT{50, 23, W - 80, 23 + wordsHeight};

  const LONG iconTop = p.words.bottom + 25;
  p.appIcon = record_->IconRefreshed() ? RECT{62, iconTop, 122, iconTop + 80} : RECT{62, iconTop, 110, iconTop + 48};
  const LONG x1 = p.appIcon.right + 10;
  // Its width comes with the other drawn parts' places.
  p.appName = RECT{x1, iconTop, x1, iconTop + 15};

  const RECT button = actionRect_;
  actionRect_ = RECT{W - 20 - RectWidth(button), iconTop, W - 20, iconTop + RectHeight(button)};
  if (action_) action_->SetRect(&actionRect_);

  p.detail = RECT{x1, p.appName.bottom + 6, W - 20, p.appName.bottom + 61};
  const LONG dh = measures.Measure(DetailText(), kWordsFormat, 400, RectWidth(p.detail)).cy;
  if (dh < 55) p.detail.bottom = p.detail.top + dh;

  p.bubble = RECT{47, p.words.bottom, W,
                  p.detail.bottom < p.appIcon.bottom ? p.appIcon.bottom + 16 : p.detail.bottom + 11};
  const LONG y = p.bubble.bottom;
  LONG n = y + 4;
  if (record_->FriendEntries().size() > 1) {
    p.others = RECT{50, y + 11, kStripLeft, y + 25};
    p.more = RECT{502, y + 11, 562, y + 25};
    p.stripTop = y + 4;
    n = y + 40;
  }
  p.separator = RECT{0, n + 8, W, n + 9};
  height_ = n + 25;
  parts_ = p;
  if (placesDrawnParts_) PlaceDrawnParts(W);
}

// The time, the app's name and the link: their widths shape no height, so a
// row out of view measures them only once it is seen or its parts are asked for.
void ShareMsgItemCtrl::PlaceDrawnParts(LONG W) {
  const FriendEntry* first = FirstEntry();
  RowMeasures& measures = Measures();
  const LONG tw = first ? TimeTextWidth(first->TimeText()) : 0;
  parts_.time = RECT{W - tw - 3, 2, W - 3, 17};

  const LONG x1 = parts_.appName.left;
  const LONG w = measures.Measure(record_->AppName(), kLineFormat, 700).cx;
  parts_.appName.right = W - x1 - 80 < w ? W - 80 : x1 + w;

  const RECT& moved = actionRect_;
  const LONG lw = measures.Measure(linkText_, kWordsFormat).cx;
  parts_.link = RECT{moved.left - lw - 8, moved.top + 3, moved.left - 8, moved.bottom - 3};
}

const ShareMsgItemCtrl::Layout& ShareMsgItemCtrl::Parts() {
  if (!placesDrawnParts_) {
    placesDrawnParts_ = true;
    // The link's width places it; the other labels are only drawn.
    linkText_ = BundleText(u"MSG_CENTER_APP_SHARE");
    if (width_ > 0 && record_) PlaceDrawnParts(width_);
  }
  return parts_;
}

void ShareMsgItemCtrl::Paint(GFCanvas* canvas) {
  painted_ = {};
  const PartPainter painter{canvas};
  const FriendEntry* first = FirstEntry();
  // Nothing to show without a friend.
  if (!first) return;
  const ComposedAvatars::Picture frame{frame_, frameFile_};
  avatars_.DrawAt(canvas, POINT{parts_.avatar.left, parts_.avatar.top}, {first->Avatar(), first->AvatarFile()},
                  frame, kFirstAvatarSide);
  painter.DrawText(title_.Get(), first->DisplayName(), kDarkColor, parts_.name);
  if (!hovered_) painter.DrawText(time_.Get(), first->TimeText(), kGreyColor, parts_.time);
  painter.DrawText(words_.Get(), first->ShareWords(), kDarkColor, parts_.words);

  painter.Draw(bubble_, parts_.bubble);
  appIcon_.Draw(painter, parts_.appIcon);
  painter.DrawText(title_.Get(), record_->AppName(), kLinkColor, parts_.appName);
  painter.DrawText(words_.Get(), DetailText(), kGreyColor, parts_.detail);
  painter.DrawText(words_.Get(), linkText_, kLinkColor, parts_.link);
  if (installing_) loading_.DrawOver(canvas, action_.Get());

  const auto& entries = record_->FriendEntries();
  if (entries.size() > 1) {
    painter.DrawText(words_.Get(), othersText_, kGreyColor, parts_.others);
    const std::size_t end = std::min<std::size_t>(entries.size(), record_->EntryLimit());
    for (std::size_t i = 1; i < end; ++i) {
      // A friend without an avatar leaves an empty square; the friends after
      // it still show theirs, as their squares still answer the pointer.
      IGFElement* avatar = entries[i]->Avatar();
      if (!avatar) continue;
      const RECT square = avatars_.DrawInSquare(canvas, StripSquare(i), {avatar, entries[i]->AvatarFile()}, frame, frame,
                                                static_cast<int>(i) == hoveredIndex_, kHoverGrowth);
      painted_.strip.emplace_back(i, square);
    }
  }
  if (entries.size() >= record_->EntryLimit()) {
    painter.DrawText(words_.Get(), moreText_, kGreyColor, parts_.more);
    painted_.moreLabel = true;
  }
  painter.Draw(separator_, parts_.separator);
}

// Only the first friend's time is shown; the others' are kept fresh too.
void ShareMsgItemCtrl::RefreshTimeTexts(DWORD now) {
  if (!record_ || !record_->RefreshTimeTexts(now)) return;
  // Unplaced, the time takes its new text when it is placed.
  if (!placesDrawnParts_) return;
  if (const FriendEntry* first = FirstEntry()) MoveTimeArea(&parts_.time, TimeTextWidth(first->TimeText()));
}

int ShareMsgItemCtrl::StripIndexAt(POINT point) const {
  const auto& entries = record_->FriendEntries();
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (HotAreaHolds(StripSquare(i), point)) return static_cast<int>(i);
  }
  return -1;
}

void ShareMsgItemCtrl::SetHoveredIndex(int index) {
  if (index == hoveredIndex_) return;
  hoveredIndex_ = index;
  Invalidate(nullptr);
}

void ShareMsgItemCtrl::OnPointerAt(POINT point) {
  if (!FirstEntry()) return;
  const bool onApp = HotAreaHolds(parts_.appIcon, point) || HotAreaHolds(parts_.appName, point);
  SetCursor(onApp || HotAreaHolds(parts_.link, point) ? u"hand" : u"arrow");
  if (onApp) {
    ShowTooltip(BundleText(u"MSG_CENTER_APP_DETAIL_TIPS"));
    SetHoveredIndex(-1);
    return;
  }
  const int index = StripIndexAt(point);
  if (index > 0) {
    const FriendEntry& entry = *record_->FriendEntries()[static_cast<std::size_t>(index)];
    std::u16string tip = entry.DisplayName();
    if (!tip.empty()) tip += u":\n";
    tip += entry.ShareWords();
    ShowTooltip(std::move(tip));
    SetHoveredIndex(index);
    return;
  }
  SetHoveredIndex(-1);
  ShowTooltip({});
}

void ShareMsgItemCtrl::ShowTooltip(std::u16string text) {
  tooltip_ = std::move(text);
  SetTooltip(tooltip_.c_str());
}

void ShareMsgItemCtrl::OnClickAt(POINT point) {
  // A share without friends shows nothing, so nothing answers a click.
  if (!FirstEntry()) return;
  if (HotAreaHolds(parts_.appIcon, point) || HotAreaHolds(parts_.appName, point)) {
    OpenAppDetail(record_->AppId(), StartSource::kShare);
    UsageReports::ButtonReport(UsageReports::kAppDetailPageOpened);
  } else if (HotAreaHolds(parts_.link, point)) {
    ShareAppAgain();
  }
  if (!record_) return;
  const FriendEntry* first = FirstEntry();
  if (first && HotAreaHolds(parts_.avatar, point)) {
    OpenFriendPage(first->FriendDetailWord());
  } else if (const int index = StripIndexAt(point); index > 0) {
    OpenFriendPage(record_->FriendEntries()[static_cast<std::size_t>(index)]->FriendDetailWord());
  }
}

void ShareMsgItemCtrl::ShareAppAgain() {
  const FriendEntry* first = FirstEntry();
  if (!first) return;
  ShareAgain(MakeShareRequest(*record_, *first, kShareRowCuts), reinterpret_cast<void*>(HostWindow()));
}

HRESULT ShareMsgItemCtrl::OnDeleteClick(const GFEvent*) {
  if (!record_) return S_OK;
  UsageReports::ButtonReport(UsageReports::kShareRowDeleted);
  const FriendEntry* first = FirstEntry();
  PushStore::PushDeleteShareMsg(record_->AppId(), first ? first->Time() : 0);
  return S_OK;
}

HRESULT ShareMsgItemCtrl::OnActionClick(const GFEvent*) {
  if (!record_) return S_OK;
  if (DesktopHelper::ZDOfflineLogic(DesktopHelper::kOfflineCheckAction, HostWindow(), 0, 0) == 0) return S_OK;
  const DWORD appId = record_->AppId();
  if (ZVCheckAppInstalled(appId)) {
    UsageReports::APPClickReport(appId, 0, 0, UsageReports::kClickSourceRowStartsApp, 0, 0);
    const FriendEntry* first = FirstEntry();
    RunAppWithSource(appId, first ? first->ShareParam() : std::u16string(), StartSource::kShare);
    return S_OK;
  }
  UsageReports::ButtonReport(UsageReports::kShareRowInstall);
  if (!HostApi::InstallApp(appId)) return S_OK;

  RECT screen{};
  GetScreenRect(&screen);
  const RECT from = FlyInRect(screen, parts_.appIcon);
  DesktopHelper::ZDDoPreInstallAnimation(appId, Util::Convert::Utf16ToUtf8(record_->AppIconPath()).c_str(),
                                         from.left, from.top, from.right, from.bottom);
  installing_ = true;
  if (loading_.Start([this] { Invalidate(nullptr); })) {
    UpdateActionButton();
    Invalidate(nullptr);
  }
  return S_OK;
}

void ShareMsgItemCtrl::OnDownloadFinished(const std::u16string& url, const std::u16string& localFile,
                                          bool succeeded) {
  OnSharePictureFinished(record_.get(), url, localFile, succeeded, [this] { Refresh(); });
}

void ShareMsgItemCtrl::OnInstallFinished(DWORD appId, bool succeeded) {
  if (!record_ || appId != record_->AppId()) return;
  if (installing_) EndInstall(loading_, installing_, succeeded, HostWindow());
  Refresh();
}

void ShareMsgItemCtrl::OnUninstalled(DWORD appId, bool flag) {
  if (!record_ || appId != record_->AppId() || !flag) return;
  UpdateActionButton();
  Invalidate(nullptr);
}

void ShareMsgItemCtrl::OnUpdated(DWORD appId, bool flag) {
  if (!record_ || appId != record_->AppId() || !flag) return;
  Refresh();
}

void ShareMsgItemCtrl::OnDataCenterNotice(DWORD first, DWORD second) {
  if (!record_ || first == 0 || second == 0) return;
  record_->CompleteFriendsAgain();
  // The avatars are new elements now.
  avatars_.Clear();
  Invalidate(nullptr);
}
