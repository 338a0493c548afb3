/*
 * Lays out, paints and answers the pointer for a row drawn from a single record. LayoutFor turns a
 * width into the rectangles of parts_, and Paint and the pointer handlers read those same
 * rectangles, so what is drawn and what is hit agree. The row's height is settled at once, while
 * the places of the name, time and link wait for the first call of Parts. OnDestroy drops record_,
 * so the pointer, click and notice handlers cope with a row that has none.
 */
#include "lists/MyShareMsgItemCtrl.h"

#include <algorithm>

#include <zelvo/groundwork/UtilConvert.h>

#include "host/PlatformAccess.h"
#include "host/UsageReports.h"
#include "hosting/AppPackage.h"
#include "lists/SharePicture.h"
#include "lists/ShareWindowRequest.h"
#include "pushstore/PushStore.h"

namespace {

// A text is measured with the flags it is drawn with, or its rectangle would not fit;
// kDetailFormat serves the link too.
constexpr DWORD kDetailFormat = GF_DT_WORDBREAK | GF_DT_NOPREFIX | GF_DT_EDITCONTROL | GF_DT_END_ELLIPSIS;
constexpr DWORD kLabelFormat = GF_DT_SINGLELINE | GF_DT_VCENTER | GF_DT_WORDBREAK | GF_DT_END_ELLIPSIS;
constexpr DWORD kLineFormat = GF_DT_SINGLELINE | GF_DT_NOPREFIX | GF_DT_END_ELLIPSIS;
constexpr DWORD kLinkColor = 0xFF0474CB;
constexpr DWORD kDarkColor = 0xFF333333;
constexpr DWORD kGreyColor = 0xFF808080;

constexpr char16_t kSharedWithLabel[] = u"我分享过该应用给:";
constexpr char16_t kMoreFriendsLabel[] = u"等好友";
// Compared with a whole time text in AvatarTooltip, so it must match the record's wording exactly.
constexpr char16_t kJustNow[] = u"刚刚";
constexpr char16_t kSharedJustNow[] = u"分享过该应用给";
constexpr char16_t kSharedAgo[] = u"前分享过该应用给";

}  // namespace

MyShareMsgItemCtrl::MyShareMsgItemCtrl() : MsgItemCtrlBase(u"MSG_CENTER_DEL_SHARE_TIPS") {}

MyShareMsgItemCtrl::~MyShareMsgItemCtrl() = default;

HRESULT MyShareMsgItemCtrl::Create(IGFElement* parent, DWORD flags) {
  if (!record_) return E_FAIL;
  const HRESULT created = TGFCustomControl::Create(parent, flags);
  if (FAILED(created)) return created;
  SpanListWidth();
  // By now the control exists in its parent. Failing here leaves it there without its icon, app
  // observer or minute tick.
  if (record_->FriendEntries().empty()) return E_FAIL;
  TakeCreated();
  appIcon_.Show(record_->AppIconPath());
  if (record_->ShareKind() == MyShareMsg::kShareWithOwnPicture && !record_->PictureUrl().empty()) {
    RequestDownload(record_->PictureUrl());
  }
  // OnDestroy resets record_, so a row destroyed during the steps above stops here, before it
  // observes the app or subscribes to the tick.
  if (!record_) return S_OK;
  ObserveApp(record_->AppId());
  FollowTimeTexts();
  // Made inside the container's update the row has no width yet; it lays out
  // when the size change brings one.
  ApplyLayout(ClientWidth());
  return S_OK;
}

// CompleteLooks goes first, because the page builds the record without avatars or app logo; the
// icon path is read again after it. Parts is called for its side effect of placing the name, time
// and link.
void MyShareMsgItemCtrl::MakeSeenParts() {
  record_->CompleteLooks();
  Parts();
  appIcon_.Show(record_->AppIconPath());
  // The frames and the separator are plain pointers to pictures the shared set provides, so
  // pictures_ is held as long as they are in use.
  pictures_ = RowPictures::Shared();
  frameFile_ = ResourceRoot() + u"headcover_normal.gft";
  hoveredFrameFile_ = ResourceRoot() + u"headcover_mouseover.gft";
  frame_ = pictures_->Picture(frameFile_);
  hoveredFrame_ = pictures_->Picture(hoveredFrameFile_);
  separator_ = pictures_->Picture(ResourceRoot() + u"line_1.png");
  detail_ = MakeRowText(kDetailFormat);
  label_ = MakeRowText(kLabelFormat);
  time_ = MakeRowText(kLineFormat);
  // The weight must equal the one PlaceDrawnParts measures the name with.
  title_ = MakeRowText(kLineFormat, 700);
}

HRESULT MyShareMsgItemCtrl::OnDestroy() {
  // Goes before the base call, which deletes the record whose entries supplied the avatar
  // elements.
  avatars_.Clear();
  appIcon_.Release();
  detail_ = label_ = time_ = title_ = nullptr;
  frame_ = hoveredFrame_ = separator_ = nullptr;
  pictures_.reset();
  return MsgItemCtrlBase::OnDestroy();
}

HRESULT MyShareMsgItemCtrl::MatchMsg(DWORD appId, DWORD shareKind, const char* descriptionKey, DWORD thirdKey) {
  if (!record_ || record_->AppId() != appId || record_->ShareKind() != shareKind) return 1;
  // For other share kinds, app and kind are enough and both keys are ignored. With an own picture,
  // a description decides alone; without one, a thirdKey of 0 matches no row.
  if (shareKind != MyShareMsg::kShareWithOwnPicture) return 0;
  if (descriptionKey) return Util::Convert::Utf16ToUtf8(record_->Description()) == descriptionKey ? 0 : 1;
  if (thirdKey == 0 || record_->FriendEntries().empty()) return 1;
  return record_->FriendEntries().front()->Time() == thirdKey ? 0 : 1;
}

HRESULT MyShareMsgItemCtrl::Refresh() {
  if (!record_) return 1;
  record_->CompleteAppDetails();
  appIcon_.Show(record_->AppIconPath());
  // Layout comes before the repaint: new details can change the text's height, and a refreshed
  // icon takes 60x80 instead of 48x48.
  ApplyLayout(ClientWidth());
  Invalidate(nullptr);
  return 0;
}

LONG MyShareMsgItemCtrl::ClientWidth() {
  RECT client{};
  // A failed read gives 0, a width LayoutFor ignores, keeping the previous places.
  return SUCCEEDED(GetClientRect(&client)) ? client.right : 0;
}

std::u16string MyShareMsgItemCtrl::DetailText() const {
  std::u16string text = record_->AppDetailLine();
  if (!text.empty() && !record_->Description().empty()) text += u'\n';
  return text + record_->Description();
}

RECT MyShareMsgItemCtrl::AvatarSquare(std::size_t i) const {
  // Entry 2 starts at 110 + 38 * 2 = 186 and ends at 214, 10 pixels before entry 3.
  const LONG left = kAvatarLeft + kAvatarStep * static_cast<LONG>(i);
  return RECT{left, parts_.y + 11, left + kAvatarSide, parts_.y + 11 + kAvatarSide};
}

RECT MyShareMsgItemCtrl::AvatarHotSquare(std::size_t i) const {
  RECT square = AvatarSquare(i);
  --square.top;
  --square.bottom;
  return square;
}

// With W = 400, a 48x48 icon and a detail text 30 high: x1 = 58, the detail spans 21 to 51, y =
// max(51, 48) = 51, the label spans 62 to 90, the separator lies at 106 and the height is 123. A
// detail text 10 high would end at 31, and the icon would set y to 48.
void MyShareMsgItemCtrl::LayoutFor(LONG W) {
  if (W <= 0 || !record_) return;
  Layout p;
  p.appIcon = record_->IconRefreshed() ? RECT{0, 0, 60, 80} : RECT{0, 0, 48, 48};
  const LONG x1 = p.appIcon.right + 10;
  RowMeasures& measures = Measures();
  // Its width comes with the other drawn parts' places.
  p.appName = RECT{x1, 0, x1, 15};
  deleteRect_ = RECT{W - 22, p.appName.top + 4, W - 5, p.appName.top + 21};

  p.detail = RECT{x1, p.appName.bottom + 6, W - 20, p.appName.bottom + 61};
  const LONG dh = measures.Measure(DetailText(), kDetailFormat, 400, RectWidth(p.detail)).cy;
  // The detail gets at most 55 pixels; a longer text keeps that height and is cut with an
  // ellipsis.
  if (dh < 55) p.detail.bottom = p.detail.top + dh;

  const LONG y = std::max(p.detail.bottom, p.appIcon.bottom);
  p.y = y;
  p.label = RECT{0, y + 11, kAvatarLeft, y + 39};
  p.separator = RECT{0, y + 55, W, y + 56};
  height_ = y + 72;
  // This empties the time and link rectangles and the name's width, so they are placed again right
  // after, if they were placed before. Until then HotAreaHolds finds no point in them.
  parts_ = p;
  if (placesDrawnParts_) PlaceDrawnParts(W);
}

// The app's name, the time and the link: their widths shape no height, so a
// row out of view measures them only once it is seen or its parts are asked for.
void MyShareMsgItemCtrl::PlaceDrawnParts(LONG W) {
  RowMeasures& measures = Measures();
  const LONG x1 = parts_.appName.left;
  const LONG w = measures.Measure(record_->AppName(), kLineFormat, 700).cx;
  // The name stops 80 pixels short of the right edge. With W = 400 and x1 = 58 there is room for
  // 262: a name 300 wide ends at 320, one 100 wide at 158.
  parts_.appName.right = W - x1 - 80 < w ? W - 80 : x1 + w;
  const LONG tw = TimeTextWidth(record_->LatestShareTimeText());
  parts_.time = RECT{W - tw - 3, parts_.appName.top + 2, W - 3, parts_.appName.bottom + 2};
  const LONG lw = measures.Measure(linkText_, kDetailFormat).cx;
  parts_.link = RECT{W - lw - 3, parts_.y + 11, W - 3, parts_.y + 39};
}

const MyShareMsgItemCtrl::Layout& MyShareMsgItemCtrl::Parts() {
  if (!placesDrawnParts_) {
    placesDrawnParts_ = true;
    // The link's width places it.
    linkText_ = BundleText(u"MSG_CENTER_SHARE_AGAIN");
    // Without a width or record only the flag is set, and the next LayoutFor does the placing.
    if (width_ > 0 && record_) PlaceDrawnParts(width_);
  }
  return parts_;
}

void MyShareMsgItemCtrl::Paint(GFCanvas* canvas) {
  painted_ = {};
  const PartPainter painter{canvas};
  appIcon_.Draw(painter, parts_.appIcon);
  painter.DrawText(title_.Get(), record_->AppName(), kLinkColor, parts_.appName);
  // The time gives way while the row is hovered, since deleteRect_ lies in the same top right
  // corner.
  if (!hovered_) painter.DrawText(time_.Get(), record_->LatestShareTimeText(), kGreyColor, parts_.time);
  painter.DrawText(detail_.Get(), DetailText(), kGreyColor, parts_.detail);

  const auto& entries = record_->FriendEntries();
  if (!entries.empty()) {
    painter.DrawText(label_.Get(), kSharedWithLabel, kDarkColor, parts_.label);
    painted_.label = true;
    const std::size_t end = std::min<std::size_t>(entries.size(), record_->EntryLimit());
    for (std::size_t i = 0; i < end; ++i) {
      IGFElement* avatar = entries[i]->Avatar();
      // An entry without an avatar keeps its slot empty, so the others stay where AvatarIndexAt
      // looks for them.
      if (!avatar) continue;
      const RECT square = avatars_.DrawInSquare(canvas, AvatarSquare(i), {avatar, entries[i]->AvatarFile()},
                                                {frame_, frameFile_}, {hoveredFrame_, hoveredFrameFile_},
                                                static_cast<int>(i) == hoveredIndex_, kHoverGrowth);
      painted_.avatars.emplace_back(i, square);
    }
    // Shown as soon as the list reaches the limit, even with exactly that many entries. A limit of
    // 8 would put it at x = 110 + 38 * 8 = 414.
    if (entries.size() >= record_->EntryLimit()) {
      const LONG x = kAvatarLeft + kAvatarStep * static_cast<LONG>(record_->EntryLimit());
      painted_.moreFriends = RECT{x, parts_.y + 11, x + 48, parts_.y + 39};
      painter.DrawText(label_.Get(), kMoreFriendsLabel, kDarkColor, painted_.moreFriends);
    }
  }
  painter.DrawText(detail_.Get(), linkText_, kLinkColor, parts_.link);
  painter.Draw(separator_, parts_.separator);
}

int MyShareMsgItemCtrl::AvatarIndexAt(POINT point) const {
  const std::size_t count = record_->FriendEntries().size();
  for (std::size_t i = 0; i < count; ++i) {
    // On the avatars' line x = 120 gives entry 0, while x = 140 falls in the gap before entry 1 at
    // 148 and gives -1.
    if (HotAreaHolds(AvatarHotSquare(i), point)) return static_cast<int>(i);
  }
  return -1;
}

void MyShareMsgItemCtrl::SetHoveredIndex(int index) {
  // Pointer moves within one avatar cause no repaint.
  if (index == hoveredIndex_) return;
  hoveredIndex_ = index;
  Invalidate(nullptr);
}

void MyShareMsgItemCtrl::ShowTooltip(std::u16string text) {
  // Stored first, so the pointer given to SetTooltip outlives this call.
  tooltip_ = std::move(text);
  SetTooltip(tooltip_.c_str());
}

// Each way out sets both the tooltip and the hovered index, so neither lingers from the pointer's
// last place.
void MyShareMsgItemCtrl::OnPointerAt(POINT point) {
  if (!record_) return;
  const bool onApp = HotAreaHolds(parts_.appIcon, point) || HotAreaHolds(parts_.appName, point);
  SetCursor(onApp || HotAreaHolds(parts_.link, point) ? u"hand" : u"arrow");
  if (onApp) {
    ShowTooltip(BundleText(u"MSG_CENTER_APP_DETAIL_TIPS"));
    SetHoveredIndex(-1);
    return;
  }
  const int index = AvatarIndexAt(point);
  if (index >= 0) {
    ShowTooltip(AvatarTooltip(static_cast<std::size_t>(index)));
    SetHoveredIndex(index);
    return;
  }
  SetHoveredIndex(-1);
  ShowTooltip({});
}

std::u16string MyShareMsgItemCtrl::AvatarTooltip(std::size_t i) const {
  const FriendEntry& entry = *record_->FriendEntries()[i];
  // The package's time texts already say "ago" ("3分钟前"); a second "前"
  // would read "3分钟前前".
  const std::u16string& when = entry.TimeText();
  // The "just now" text takes no "前" either; back() needs a text that is not empty, hence the test
  // before it.
  const bool saysAgo = when == kJustNow || (!when.empty() && when.back() == u'前');
  return when + (saysAgo ? kSharedJustNow : kSharedAgo) + entry.DisplayName() + u":\n" + entry.ShareWords();
}

// The tooltip of the avatar under the pointer says the new time as well.
void MyShareMsgItemCtrl::RefreshTimeTexts(DWORD now) {
  if (!record_ || !record_->RefreshTimeTexts(now)) return;
  // Unplaced, the time takes its new text when it is placed.
  if (placesDrawnParts_) MoveTimeArea(&parts_.time, TimeTextWidth(record_->LatestShareTimeText()));
  const auto count = record_->FriendEntries().size();
  // The index survives a rebuild of the friend list in OnDataCenterNotice, so it is checked
  // against the present count.
  if (hoveredIndex_ >= 0 && static_cast<std::size_t>(hoveredIndex_) < count)
    ShowTooltip(AvatarTooltip(static_cast<std::size_t>(hoveredIndex_)));
}

void MyShareMsgItemCtrl::OnClickAt(POINT point) {
  if (!record_) return;
  if (HotAreaHolds(parts_.appIcon, point) || HotAreaHolds(parts_.appName, point)) {
    OpenAppDetail(record_->AppId(), StartSource::kMyShare);
    UsageReports::ButtonReport(UsageReports::kAppDetailPageOpened);
  } else if (HotAreaHolds(parts_.link, point)) {
    ShareAppAgain();
  } else if (const int index = AvatarIndexAt(point); index >= 0) {
    OpenFriendPage(record_->FriendEntries()[static_cast<std::size_t>(index)]->FriendDetailWord());
  }
}

// From the last friend the app went to; without one there is nothing to send
// (its index would wrap).
void MyShareMsgItemCtrl::ShareAppAgain() {
  if (record_->FriendEntries().empty()) return;
  ShareAgain(MakeShareRequest(*record_, *record_->FriendEntries().back(), kMyShareRowCuts),
             reinterpret_cast<void*>(HostWindow()));
}

// Only asks the store to delete the share. The row stays until the page handles a removal notice
// and finds it through MatchMsg, which for an own-picture share compares the same first friend's
// time.
HRESULT MyShareMsgItemCtrl::OnDeleteClick(const GFEvent*) {
  if (!record_) return S_OK;
  UsageReports::ButtonReport(UsageReports::kMyShareRowDeleted);
  const auto& entries = record_->FriendEntries();
  PushStore::PushDeleteMyShareMsg(record_->AppId(), entries.empty() ? 0 : entries.front()->Time());
  return S_OK;
}

void MyShareMsgItemCtrl::OnDownloadFinished(const std::u16string& url, const std::u16string& localFile,
                                            bool succeeded) {
  // Refresh goes along as the callback that brings the row up to date with the record.
  OnSharePictureFinished(record_.get(), url, localFile, succeeded, [this] { Refresh(); });
}

void MyShareMsgItemCtrl::OnUpdated(DWORD appId, bool flag) {
  if (!record_ || appId != record_->AppId() || !flag) return;
  Refresh();
}

void MyShareMsgItemCtrl::OnDataCenterNotice(DWORD first, DWORD second) {
  if (!record_ || first == 0 || second == 0) return;
  record_->CompleteFriendsAgain();
  // The composed avatars came from the old entries. LayoutFor reads no friends, so the height
  // stands and a repaint is enough.
  avatars_.Clear();
  Invalidate(nullptr);
}
