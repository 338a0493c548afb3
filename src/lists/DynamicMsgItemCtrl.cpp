#include "lists/DynamicMsgItemCtrl.h"

#include <algorithm>

#include <zelvo/gf/GFApi.h>
#include <zelvo/groundwork/CFmtString.h>
#include <zelvo/libs/LinkedPlatformApi.h>

#include "host/DesktopHelper.h"
#include "host/HostApi.h"
#include "host/PlatformAccess.h"
#include "host/UsageReports.h"
#include "hosting/AppPackage.h"
#include "pushstore/PushStore.h"

namespace {

constexpr char16_t kMarkup[] = u"MessageCenter.xml|DynamicMsgItem";
// The name the markup gives the row.
constexpr char16_t kRowName[] = u"DynamicMsgItem";
constexpr LONG kLineWidth = 400;
constexpr LONG kLineHeight = 16;

template <class I>
ComPtr<I> FindPart(IGFElement* under, const char16_t* name) {
  ComPtr<I> found;
  if (under) under->FindChild(name, IIDOf<I>(), found.PutVoid());
  return found;
}

// Characters, not UTF-16 units: a pair of surrogates is one character.
std::size_t CharacterCount(const std::u16string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char16_t c) { return c < 0xDC00 || c > 0xDFFF; }));
}

SIZE SizeAsked(IGFElement* element, LONG width) {
  SIZE size{width, -1};
  ComPtr<IGFCalcSizeSupporter> calc;
  if (!element || FAILED(element->QueryInterface(IIDOf<IGFCalcSizeSupporter>(), calc.PutVoid())) || !calc ||
      FAILED(calc->CalcSize(&size))) {
    return SIZE{width, 0};
  }
  return size;
}

LONG WidthOf(IGFElement* element) {
  RECT rect{};
  if (!element || FAILED(element->GetRect(&rect))) return 0;
  return rect.right - rect.left;
}

// The platform names the package's markup folder; where it has not (a bare
// platform root), the package's own copy is the same file. The copy's name is
// made only when the first is not found.
constexpr bool kMarkupPlaces[] = {false, true};
std::u16string MarkupReference(bool packageCopy) {
  if (packageCopy) return u"OSRoot:" + PackageFolder() + u"Bundle\\Xtml\\" + kMarkup;
  // The platform's name for the folder is made of constants: made once for every row.
  static const std::u16string platformCopy = MarkupRoot() + kMarkup;
  return platformCopy;
}

}  // namespace

HRESULT DynamicMsgItemCtrl::Create(IGFElement* parent, DWORD) {
  if (!parent || !record_) return E_FAIL;
  bool built = false;
  for (const bool packageCopy : kMarkupPlaces) {
    if (SUCCEEDED(RawInitGFElementByXtml(MarkupReference(packageCopy).c_str(), Self(), parent))) {
      built = true;
      break;
    }
  }
  if (!built || !FindParts(Self()) || !Fill(true)) return E_FAIL;
  Listen();
  FollowTimeTexts();
  return S_OK;
}

HRESULT DynamicMsgItemCtrl::CreateUnbuilt(IGFElement* parent, LONG height) {
  if (!parent || !record_ || height <= 0) return E_FAIL;
  // Named and stretched across its list, as the markup makes the row.
  SetElementName(kRowName);
  SetAnchor(u"TOPLEFT,RIGHT");
  RECT client{};
  parent->GetClientRect(&client);
  SetSize(client.right - client.left, height);
  unbuilt_ = true;
  unbuiltHeight_ = height;
  if (FAILED(Custom::Create(parent, 0))) {
    unbuilt_ = false;
    return E_FAIL;
  }
  // The minute tick keeps the record's time texts current meanwhile.
  FollowTimeTexts();
  return S_OK;
}

bool DynamicMsgItemCtrl::BuildParts() {
  if (!unbuilt_) return wholePage_ != nullptr;
  // Cleared first: the parts' own lookups while they are built go straight to them.
  unbuilt_ = false;
  // Destroyed meanwhile: nothing to build for.
  if (!record_) return false;
  if (!BuildFromMarkup()) return false;
  Listen();
  return true;
}

// The parts are made and filled apart, at the row's size, and then moved in:
// the row keeps its rectangle throughout, so that its list neither lays out
// again nor moves a row, also when this runs while the list is being painted,
// and what the filling changes is not yet in a window to be marked for
// repainting part by part. Each part is laid out before the paint goes on to
// draw it.
bool DynamicMsgItemCtrl::BuildFromMarkup() {
  ComPtr<IGFElement> built;
  for (const bool packageCopy : kMarkupPlaces) {
    if (SUCCEEDED(RawCreateGFElementByXtml(MarkupReference(packageCopy).c_str(), nullptr, built.Put())) && built)
      break;
    built = nullptr;
  }
  if (!built) return false;
  // Only the width: the parts do not follow the definition's height, and
  // changing it would lay them all out again.
  SIZE size{}, defined{};
  GetSize(&size);
  built->GetSize(&defined);
  built->SetSize(size.cx, defined.cy);
  if (!FindParts(built.Get()) || !Fill(false)) {
    built->Destroy();
    return false;
  }
  BeginUpdate();
  bool moved = true;
  while (moved && built->GetChildCount() > 0) {
    ComPtr<IGFElement> part;
    moved = SUCCEEDED(built->GetChildAt(0, part.Put())) && part && SUCCEEDED(part->Create(Self(), 0));
  }
  EndUpdate();
  built->Destroy();
  if (moved) FitRow();
  return moved;
}

void DynamicMsgItemCtrl::Listen() {
  CGFEventListenerHelper<DynamicMsgItemCtrl>& listeners = Listeners();
  listeners.Listen(title_.Get(), GFEVT_CLICK, &DynamicMsgItemCtrl::OnOpenApp);
  listeners.Listen(image_.Get(), GFEVT_CLICK, &DynamicMsgItemCtrl::OnOpenApp);
  listeners.Listen(shield_.Get(), GFEVT_CLICK, &DynamicMsgItemCtrl::OnShield);
  listeners.Listen(delete_.Get(), GFEVT_CLICK, &DynamicMsgItemCtrl::OnDelete);
}

DynamicMsgItemCtrl::Shape DynamicMsgItemCtrl::ShapeOf(const DynamicMsg& msg) {
  return Shape{msg.Entries().size(), msg.UnreadCount() > msg.EntryLimit()};
}

bool DynamicMsgItemCtrl::FindParts(IGFElement* under) {
  wholePage_ = FindPart<IGFElement>(under, u"WholePageContainer");
  IGFElement* page = wholePage_.Get();
  title_ = FindPart<IGFElement>(page, u"MsgTitle");
  image_ = FindPart<IGFElement>(page, u"MsgImage");
  shield_ = FindPart<IGFElement>(page, u"ShieldMsg");
  msgContainer_ = FindPart<IGFElement>(page, u"MsgContainer");
  delete_ = FindPart<IGFControl>(page, u"BtnDelete");
  return wholePage_ && title_ && image_ && shield_ && msgContainer_ && delete_;
}

bool DynamicMsgItemCtrl::Fill(bool fitRow) {
  if (!record_) return false;
  image_->SetImageFile(record_->LargeIconPath().c_str());
  ShowTitle();
  RefreshShieldState();
  BuildLines();
  FitParts();
  if (fitRow) FitRow();
  return true;
}

void DynamicMsgItemCtrl::ShowTitle() {
  CFmtString format;
  format.PropertyDWord(u"COUNT", record_->UnreadCount(), u"%lu");
  format.PropertyStr(u"APPNAME", record_->AppName().c_str());
  title_->SetText(format.DoFormat(BundleText(u"MsgCenter_DynamicMsgTitle").c_str()).Str().c_str());
}

// Each line is put together before it goes into the container, and the
// container lays out once for all of them: a child added to a part lays that
// part out again.
void DynamicMsgItemCtrl::BuildLines() {
  const bool allRead = record_->UnreadCount() == 0;
  lineTimes_.clear();
  // At the width the container gives them: a line it widens would lay out again.
  const LONG lineWidth = WidthOf(msgContainer_.Get()) > 0 ? WidthOf(msgContainer_.Get()) : kLineWidth;
  msgContainer_->BeginUpdate();
  for (const std::unique_ptr<DynamicEntry>& entry : record_->Entries()) {
    ComPtr<IGFFrame> line = MakeGFElement<IGFFrame>(CLSID_GFFrame);
    ComPtr<IGFElement> text = MakeGFElementOf(CLSID_GFTextLine);
    ComPtr<IGFElement> time = MakeGFElementOf(CLSID_GFTextLine);
    if (!line || !text || !time) {
      msgContainer_->EndUpdate();
      return;
    }
    line->SetAnchor(u"TOPLEFT,RIGHT");
    line->SetLayoutMode(GF_LAYOUT_HLINE);
    line->SetScrollable(0);
    line->SetSize(lineWidth, kLineHeight);
    line->SetMargins(0, 2, 0, 2);
    line->BeginUpdate();

    text->SetAnchor(u"TOPLEFT,RIGHT");
    // The store's text is shown as it stands: no "&" makes an underline.
    text->SetTextFormat(GF_DT_SINGLELINE | GF_DT_NOPREFIX | GF_DT_END_ELLIPSIS);
    text->SetText(entry->Text().c_str());
    // Any other state word keeps the element's own colour.
    if (entry->State() == 0 || allRead) {
      text->SetTextColor(kReadColor);
    } else if (entry->State() == 1) {
      text->SetTextColor(kUnreadColor);
    }
    text->SetSize(kLineWidth, kLineHeight);
    text->SetLineFormat(1);
    text->SetFillLine(1);
    if (CharacterCount(entry->Text()) > kTooltipAfter) text->SetTooltip(entry->Text().c_str());
    text->Create(line.Get(), 0);

    time->SetAnchor(u"TOPRIGHT");
    time->SetLineFormat(1);
    time->SetTextColor(kReadColor);
    time->SetSize(kLineWidth, kLineHeight);
    time->SetHidden(0);
    time->SetText(entry->TimeText().c_str());
    time->Create(line.Get(), 0);
    line->EndUpdate();
    line->Create(msgContainer_.Get(), 0);
    lineTimes_.push_back(time);
  }
  if (record_->UnreadCount() > record_->EntryLimit()) {
    if (ComPtr<IGFElement> more = MakeGFElementOf(CLSID_GFText)) {
      more->SetAnchor(u"TOPLEFT,RIGHT");
      more->SetHidden(0);
      more->SetAutoSize(1);
      more->SetText(u"......");
      more->Create(msgContainer_.Get(), 0);
    }
  }
  msgContainer_->EndUpdate();
}

// The framework places a stack's children but leaves the stack's own height
// as it is: the lines' container and the part holding it take the height of
// what they now hold.
void DynamicMsgItemCtrl::FitParts() {
  const SIZE lines = SizeAsked(msgContainer_.Get(), WidthOf(msgContainer_.Get()));
  msgContainer_->SetSize(WidthOf(msgContainer_.Get()), lines.cy);
  ComPtr<IGFElement> holder;
  if (SUCCEEDED(msgContainer_->GetParent(holder.Put())) && holder && holder.Get() != wholePage_.Get()) {
    LONG bottom = 0;
    for (LONG i = 0; i < holder->GetChildCount(); ++i) {
      ComPtr<IGFElement> child;
      RECT rect{};
      if (SUCCEEDED(holder->GetChildAt(i, child.Put())) && child && SUCCEEDED(child->GetRect(&rect)))
        bottom = std::max(bottom, rect.bottom);
    }
    holder->SetSize(WidthOf(holder.Get()), bottom);
  }
  const SIZE whole = SizeAsked(wholePage_.Get(), WidthOf(wholePage_.Get()));
  wholePage_->SetSize(WidthOf(wholePage_.Get()), whole.cy);
}

// The row then asks its page for the height of its parts.
void DynamicMsgItemCtrl::FitRow() {
  RECT page{};
  wholePage_->GetRect(&page);
  SIZE row{};
  GetSize(&row);
  if (row.cy != page.bottom - page.top) SetSize(row.cx, page.bottom - page.top);
}

void DynamicMsgItemCtrl::RefreshTimeTexts(DWORD now) {
  if (!record_ || !record_->RefreshTimeTexts(now)) return;
  const auto& entries = record_->Entries();
  // Each text repaints itself.
  for (std::size_t i = 0; i < lineTimes_.size() && i < entries.size(); ++i)
    lineTimes_[i]->SetText(entries[i]->TimeText().c_str());
}

HRESULT DynamicMsgItemCtrl::CalcSize(SIZE* size) {
  if (!size) return E_POINTER;
  if (unbuilt_) {
    size->cy = unbuiltHeight_;
    return S_OK;
  }
  ComPtr<IGFCalcSizeSupporter> calc;
  if (!wholePage_ || FAILED(wholePage_->QueryInterface(IIDOf<IGFCalcSizeSupporter>(), calc.PutVoid())) || !calc)
    return E_FAIL;
  return calc->CalcSize(size);
}

HRESULT DynamicMsgItemCtrl::FindChild(LPCWSTR name, REFIID iid, void** child) {
  BuildParts();
  return Custom::FindChild(name, iid, child);
}

LONG DynamicMsgItemCtrl::GetChildCount() {
  BuildParts();
  return Custom::GetChildCount();
}

HRESULT DynamicMsgItemCtrl::GetChildAt(LONG index, IGFElement** child) {
  BuildParts();
  return Custom::GetChildAt(index, child);
}

HRESULT DynamicMsgItemCtrl::MatchMsg(DWORD appId) {
  return record_ && record_->AppId() == appId ? 0 : 1;
}

HRESULT DynamicMsgItemCtrl::RefreshTitle() {
  if (!record_ || !BuildParts() || !title_) return E_FAIL;
  const DWORD count = PushStore::PushGetUnreadDynamicMsgCountForApp(record_->AppId());
  record_->SetUnreadCount(count);
  ShowTitle();
  Invalidate(nullptr);
  if (count == 0) {
    while (msgContainer_->GetChildCount() > kOwnChildren) {
      ComPtr<IGFElement> line;
      if (FAILED(msgContainer_->GetChildAt(kOwnChildren, line.Put())) || !line ||
          FAILED(msgContainer_->RemoveChild(line.Get()))) {
        break;
      }
    }
    BuildLines();
    FitParts();
    FitRow();
  }
  return S_OK;
}

HRESULT DynamicMsgItemCtrl::RefreshShieldState() {
  if (!record_ || !BuildParts() || !shield_) return E_FAIL;
  bool shielded = false;
  switch (DLW_stGetRoamNumber(kRoamNumberDynamicShield)) {
    case 0:
      shielded = true;
      break;
    case 2:
      if (FAILED(HostApi::GetAppRoamBoolean(record_->AppId(), kAppRoamFlagDynamicShield, &shielded,
                                            kSelfCaller))) {
        return E_FAIL;
      }
      break;
    default:
      break;
  }
  shield_->SetTextColor(shielded ? kShieldedColor : kShieldColor);
  shield_->SetEnabled(shielded ? 0 : 1);
  shield_->SetShielded(shielded ? 1 : 0);
  shield_->SetText(BundleText(shielded ? u"MSG_CENTER_SHIELDED_APP" : u"MSG_CENTER_SHIELD_APP").c_str());
  return S_OK;
}

HRESULT DynamicMsgItemCtrl::HandleMessage(GFMessage* message, BOOL* handled) {
  // A paint, the pointer or the keyboard: the row is about to be seen or used.
  // Not Tab's look for buttons: the row's only one shows while the pointer is
  // over the row, which builds it.
  if (unbuilt_ && message && message->id != GFMSG_SIZECHANGED && message->id != GFMSG_FOCUSCHAIN)
    BuildParts();
  if (message && message->id == GFMSG_MOUSEMOVE && shield_ && delete_) {
    shield_->Show(GF_SW_SHOWNORMAL);
    delete_->Show(GF_SW_SHOWNORMAL);
    return S_OK;
  }
  if (message && message->id == GFMSG_MOUSELEAVE && shield_ && delete_) {
    // Moving onto a part of the row is no leaving; the pointer and the
    // container are both taken on the screen, wherever the window stands.
    if (!PointerOver(wholePage_.Get())) {
      shield_->Show(GF_SW_HIDE);
      delete_->Show(GF_SW_HIDE);
    }
    return S_OK;
  }
  return InnerHandleMessage(message, handled);
}

HRESULT DynamicMsgItemCtrl::OnOpenApp(const GFEvent*) {
  if (!record_) return S_OK;
  const DWORD appId = record_->AppId();
  if (!ZVCheckAppInstalled(appId)) {
    OpenAppDetail(appId, StartSource::kDynamic);
    return S_OK;
  }
  UsageReports::APPClickReport(appId, 0, 0, UsageReports::kClickSourceRowStartsApp, 0, 0);
  const auto& entries = record_->Entries();
  RunAppWithSource(appId, entries.empty() ? std::u16string() : entries.front()->PushParam(),
                   StartSource::kDynamic);
  return S_OK;
}

HRESULT DynamicMsgItemCtrl::OnShield(const GFEvent*) {
  if (!record_) return S_OK;
  if (DesktopHelper::ZDOfflineLogic(DesktopHelper::kOfflineCheckAction, HostWindow(), 0, 0) == 0) return S_OK;
  if (PushStore::PushShieldDynamicMsgForApp(record_->AppId(), 0)) RefreshShieldState();
  return S_OK;
}

HRESULT DynamicMsgItemCtrl::OnDelete(const GFEvent*) {
  if (!record_) return S_OK;
  UsageReports::ButtonReport(UsageReports::kDynamicRowDeleted);
  PushStore::PushDeleteDynamicMsg(record_->AppId(), 0);
  return S_OK;
}
