#include "widget/MsgWidget.h"

#include <zelvo/gf/GFClassIds.h>
#include <zelvo/gf/GFMake.h>
#include <zelvo/groundwork/CKVStringW.h>

#include "host/HostApi.h"
#include "host/UsageReports.h"
#include "host/HostConnection.h"
#include "hosting/AppModule.h"
#include "lists/RowActions.h"
#include "model/StoreText.h"
#include "pushstore/MsgCenterHub.h"
#include "pushstore/PushStore.h"

namespace {

constexpr WCHAR kWindowMarkup[] = u"messagecenter:Xtml\\MessageCenter.xml|WidgetWin";
// Counts above this show as this number and a plus sign, larger.
constexpr DWORD kCountShownUpTo = 99;
constexpr float kLargeCountFontSize = 22.0f;
// The carousels' slide: a frame every 25 ms, easing out.
constexpr LONG kSlideStepMs = 25;
constexpr LONG kSlideEasing = -100;

// The frame's own words, from the string bundle; a label the markup lacks is
// left out.
struct Label {
  const char16_t* element;
  const char16_t* key;
};
constexpr Label kLabels[] = {
    {u"StaWidgetTitle", u"MSG_WIDGET_TITLE"},     {u"StaDynamicTitle", u"MSG_WIDGET_DYNAMIC"},
    {u"StaShareTitle", u"MSG_WIDGET_SHARE"},      {u"StaNoDynamicMsg", u"MSG_WIDGET_NO_DYNAMIC"},
    {u"NoShareMsg", u"MSG_WIDGET_NO_SHARE"},      {u"StaNoAnyMsg", u"MSG_WIDGET_NO_MSG"},
};

void SetLabels(IGFElement* frame) {
  for (const Label& label : kLabels) {
    if (ComPtr<IGFElement> element = FindNamedElement(frame, label.element))
      element->SetText(BundleText(label.key).c_str());
  }
}

SIZE SizeOf(IGFElement* element) {
  SIZE size{};
  if (element) element->GetSize(&size);
  return size;
}

RECT BelowView(SIZE view) {
  return RECT{0, view.cy, view.cx, 2 * view.cy};
}
RECT InView(SIZE view) {
  return RECT{0, 0, view.cx, view.cy};
}
RECT AboveView(SIZE view) {
  return RECT{0, -view.cy, view.cx, 0};
}

}  // namespace

MsgWidget::MsgWidget()
    : listeners_(this),
      destroyListener_(MakeComObject<CGFElementDestroyListener<MsgWidget>>(this, &MsgWidget::OnFrameDestroyed)),
      timerCallback_(new CKVTimerCallback<MsgWidget>()) {}

MsgWidget::~MsgWidget() {
  Shutdown();
  dynamic_.rows.clear();
  share_.rows.clear();
  listeners_.Clear();
}

bool MsgWidget::Create() {
  if (window_) return IsCreated();
  window_ = MakeComObject<WidgetCtrl>();
  ComPtr<IGFElement> root;
  if (FAILED(window_->CreateFromMarkup(kWindowMarkup, root.Put())) || !root) return false;
  const RECT placed = WidgetCtrl::StoredRect(kWidth, kHeight).value_or(kDefaultRect);
  window_->SetRect(&placed);
  ComPtr<IGFElement> container = FindNamedElement(window_.Get(), u"ContainerFrame");
  if (!container) return false;

  frame_ = CreateFromPackageMarkup(u"WidgetFrame", container.Get());
  if (!frame_ || !FindElements()) {
    if (frame_) frame_->Destroy();
    ReleaseElements();
    return false;
  }
  if (auto supporter = frame_.As<IGFEventSupporter>()) supporter->AddDestroyListener(destroyListener_.Get());
  listeners_.Listen(dynamic_.count.Get(), GFEVT_CLICK, &MsgWidget::OnDynamicCountClick);
  listeners_.Listen(share_.count.Get(), GFEVT_CLICK, &MsgWidget::OnShareCountClick);
  listeners_.Listen(systemMsgText_.Get(), GFEVT_CLICK, &MsgWidget::OnSystemTextClick);
  // The window takes the size the platform keeps for it; the frame's parts
  // follow by their anchors.
  FillParent(frame_.Get(), container.Get());
  frame_->SetHidden(0);
  frame_->SetAnchor(u"TOPRIGHT,BOTTOM");
  SetLabels(frame_.Get());

  timerCallback_->SetCallback(this, &MsgWidget::OnRowTimer);
  MsgCenterHub::Instance().AddObserver(this);
  observing_ = true;
  Fill();
  UsageReports::APPClickReport(Connection().runAppId, 0, 0, UsageReports::kClickSourceWidgetBuilt, 0, 0);
  return true;
}

bool MsgWidget::FindElements() {
  IGFElement* f = frame_.Get();
  dynamic_.count = FindNamedElement(f, u"DynamicMsgCount");
  share_.count = FindNamedElement(f, u"ShareMsgCount");
  systemMsgText_ = FindNamedElement(f, u"SystemMsgText");
  dynamic_.container = FindNamedElement(f, u"DynMsgContainer");
  share_.container = FindNamedElement(f, u"ShareMsgContainer");
  dynamicMsgFrame_ = FindNamedElement(f, u"DynamicMsgFrame");
  shareMsgFrame_ = FindNamedElement(f, u"ShareMsgFrame");  // the one that may be missing
  dynamic_.emptyText = FindNamedElement(f, u"StaNoDynamicMsg");
  share_.emptyText = FindNamedElement(f, u"NoShareMsg");
  staNoAnyMsg_ = FindNamedElement(f, u"StaNoAnyMsg");
  msgContainer_ = FindNamedElement(f, u"MsgContainer");
  return dynamic_.count && share_.count && systemMsgText_ && dynamic_.container && share_.container &&
         dynamicMsgFrame_ && dynamic_.emptyText && share_.emptyText && staNoAnyMsg_ && msgContainer_;
}

void MsgWidget::Fill() {
  if (PushStore::PushGetAllUnreadMsgCount() == 0) {
    msgContainer_->SetHidden(1);
    staNoAnyMsg_->SetHidden(0);
    return;
  }
  LoadDynamicRows();
  LoadShareRows();
  ShowSystemText();
  staNoAnyMsg_->SetHidden(1);
  msgContainer_->SetHidden(0);
}

void MsgWidget::ShowTotalState() {
  const bool any = PushStore::PushGetAllUnreadMsgCount() != 0;
  msgContainer_->SetHidden(any ? 0 : 1);
  staNoAnyMsg_->SetHidden(any ? 1 : 0);
}

void MsgWidget::OnPushCommand(const PushCommand* command) {
  if (!command || !IsCreated()) return;
  // One list per notice, the first kind named.
  const DWORD mask = command->kind;
  if (mask & ToNumber(PushKindBit::Dynamic)) {
    LoadDynamicRows();
  } else if (mask & ToNumber(PushKindBit::Share)) {
    LoadShareRows();
  } else if (mask & ToNumber(PushKindBit::System)) {
    ShowSystemText();
  }
  ShowTotalState();
}

template <class Row>
void MsgWidget::ClearRows(Carousel<Row>& carousel) {
  KVTimer::EraseTimerCallback(timerCallback_.Get(), carousel.timerId);
  carousel.shown = -1;
  carousel.rows.clear();
}

namespace {

// One row per group the record of which builds; a row whose markup cannot be
// built stays without an element.
template <class Record, class Row>
void BuildRows(std::vector<std::unique_ptr<Row>>& rows, IGFElement* container, const MsgGroupRecord* list,
               DWORD count) {
  for (DWORD i = 0; list && i < count; ++i) {
    auto record = std::make_unique<Record>();
    if (!record->Build(&list[i])) continue;
    auto row = std::make_unique<Row>();
    row->SetMsg(std::move(record));
    row->Build(container);
    rows.push_back(std::move(row));
  }
}

}  // namespace

void MsgWidget::LoadDynamicRows() {
  ClearRows(dynamic_);
  MsgGroupRecord* list = nullptr;
  const DWORD count = PushStore::PushGetDynamicMsg(3, 1, &list, 1);
  if (count != 0 && list) {
    BuildRows<DynamicMsg>(dynamic_.rows, dynamic_.container.Get(), list, count);
    PushStore::PushFreeDynamicMsgGroupList(list);
  }
  ShowState(dynamic_, PushStore::PushGetAllUnreadDynamicMsgCount());
  if (dynamic_.rows.size() >= 2) StartCarousel(dynamic_, share_);
}

void MsgWidget::LoadShareRows() {
  ClearRows(share_);
  MsgGroupRecord* list = nullptr;
  const DWORD count = PushStore::PushGetShareMsg(3, 1, &list, 1);
  if (count != 0 && list) {
    BuildRows<ShareMsg>(share_.rows, share_.container.Get(), list, count);
    PushStore::PushFreeShareMsgGroupList(list);
  }
  ShowState(share_, PushStore::PushGetAllUnreadShareMsgNum());
  if (share_.rows.size() >= 2) StartCarousel(share_, dynamic_);
}

template <class Row>
void MsgWidget::ShowState(Carousel<Row>& carousel, DWORD unread) {
  std::u16string text;
  if (unread > kCountShownUpTo) {
    text = KVFormatW(u"%d+", static_cast<int>(kCountShownUpTo));
    // The larger size stays, also when the count drops again.
    ComPtr<IGFFont> font;
    if (SUCCEEDED(carousel.count->GetFont(font.Put())) && font) {
      font->SetFontSize(kLargeCountFontSize);
      carousel.count->SetFont(font.Get());
    }
  } else {
    text = KVFormatW(u"%d", static_cast<int>(unread));
  }
  carousel.count->SetText(text.c_str());
  const bool empty = carousel.rows.empty();
  carousel.emptyText->SetHidden(empty ? 0 : 1);
  carousel.container->SetHidden(empty ? 1 : 0);
  carousel.count->SetHidden(empty ? 1 : 0);
}

template <class Row, class Other>
void MsgWidget::StartCarousel(Carousel<Row>& carousel, Carousel<Other>& other) {
  const SIZE view = SizeOf(carousel.container.Get());
  const RECT below = BelowView(view);
  for (std::size_t i = 1; i < carousel.rows.size(); ++i) {
    if (IGFElement* element = carousel.rows[i]->Element()) element->SetRect(&below);
  }
  if (!slide_) {
    slide_ = MakeGFElement<IGFSlideAnimation>(CLSID_GFSlideAnimation);
    if (slide_) {
      slide_->AnimSetStep(kSlideStepMs);
      slide_->AnimSetEasing(kSlideEasing);
    }
  }
  if (slide_) {
    slide_->AnimStop();
    // The animation is shared: the stop halts the other carousel too, maybe
    // mid-slide.
    PutRowsInPlace(other);
  }
  KVTimer::SetInterval(kSlideIntervalMs, timerCallback_.Get(), carousel.timerId);
}

template <class Row>
void MsgWidget::PutRowsInPlace(Carousel<Row>& carousel) {
  const LONG count = static_cast<LONG>(carousel.rows.size());
  if (count < 2 || carousel.shown < 0 || carousel.shown >= count) return;
  const SIZE view = SizeOf(carousel.container.Get());
  const RECT in = InView(view), below = BelowView(view);
  for (LONG i = 0; i < count; ++i) {
    if (IGFElement* element = carousel.rows[i]->Element()) element->SetRect(i == carousel.shown ? &in : &below);
  }
}

int MsgWidget::OnRowTimer(DWORD id) {
  if (id == kDynamicTimer) return Step(dynamic_);
  if (id == kShareTimer) return Step(share_);
  return 0;
}

template <class Row>
int MsgWidget::Step(Carousel<Row>& carousel) {
  const LONG count = static_cast<LONG>(carousel.rows.size());
  if (count < 2) return 1;
  const LONG current = carousel.shown < 0 || carousel.shown >= count ? 0 : carousel.shown;
  const LONG next = current + 1 < count ? current + 1 : 0;
  SlideRows(carousel.rows[current]->Element(), carousel.rows[next]->Element(), carousel.container.Get());
  carousel.shown = next;
  return 0;
}

void MsgWidget::SlideRows(IGFElement* out, IGFElement* in, IGFElement* container) {
  if (!out || !in || !container || !slide_) return;
  const SIZE view = SizeOf(container);
  const RECT inView = InView(view), above = AboveView(view), below = BelowView(view);
  slide_->AnimSetFrom(&inView);
  slide_->AnimSetTo(&above);
  slide_->AnimRun(out);
  slide_->AnimSetFrom(&below);
  slide_->AnimSetTo(&inView);
  in->SetRect(&below);
  slide_->AnimRun(in);
}

void MsgWidget::ShowSystemText() {
  SystemMsgRecord* list = nullptr;
  const DWORD count = PushStore::PushGetSystemMsg(1, &list, 1);
  if (count == 0 || !list) {
    systemMsgText_->SetText(u"");
    systemMsgText_->SetEnabled(0);
  } else {
    const SystemMsgRecord& newest = list[0];
    if (newest.subKind == 1) {
      systemMsgText_->SetText(StoreText(newest.body).c_str());
    } else if (newest.subKind == 2 || newest.subKind == 3) {
      systemMsgText_->SetText(StoreText(newest.title).c_str());
    }
    PushStore::PushFreeSystemMsgList(list);
    systemMsgText_->SetEnabled(1);
  }
  systemMsgText_->Invalidate(nullptr);
}

void MsgWidget::OpenMainWindow(const char16_t* launch) {
  // As a launch with that text would, without the Run export: the widget's
  // on/off setting is not touched.
  if (AppModule* module = AppModule::Current()) module->Run(Connection().runAppId, Connection().appId, launch);
}

HRESULT MsgWidget::OnDynamicCountClick(const GFEvent*) {
  OpenMainWindow(u"mode=app&msgType=1");
  return S_OK;
}
HRESULT MsgWidget::OnShareCountClick(const GFEvent*) {
  OpenMainWindow(u"mode=app&msgType=2");
  return S_OK;
}
HRESULT MsgWidget::OnSystemTextClick(const GFEvent*) {
  OpenMainWindow(u"mode=app&msgType=3");
  return S_OK;
}

HRESULT MsgWidget::OnFrameDestroyed(IGFElement*) {
  RECT rect{};
  if (window_ && SUCCEEDED(window_->GetRect(&rect)) && rect.right > rect.left && rect.bottom > rect.top) {
    HostApi::SetWidgetLayoutRect(Connection().runAppId, rect.left, rect.top, rect.right, rect.bottom, kSelfCaller);
  }
  OnClosed();
  return S_OK;
}

void MsgWidget::Shutdown() {
  if (observing_) {
    if (MsgCenterHub* hub = MsgCenterHub::IfMade()) hub->RemoveObserver(this);
    observing_ = false;
  }
  KVTimer::EraseTimerCallback(timerCallback_.Get(), kDynamicTimer);
  KVTimer::EraseTimerCallback(timerCallback_.Get(), kShareTimer);
  timerCallback_->Detach();
  destroyListener_->Detach();
  listeners_.Clear();
  if (frame_) {
    if (auto supporter = frame_.As<IGFEventSupporter>()) supporter->RemoveDestroyListener(destroyListener_.Get());
  }
  if (slide_) slide_->AnimStop();
  // The window goes with the widget: its code leaves with the library.
  if (window_) window_->Destroy();
  ReleaseElements();
  window_ = nullptr;
  slide_ = nullptr;
}

void MsgWidget::ReleaseElements() {
  frame_ = dynamicMsgFrame_ = shareMsgFrame_ = systemMsgText_ = staNoAnyMsg_ = msgContainer_ = nullptr;
  for (auto* carousel : {&dynamic_.count, &dynamic_.container, &dynamic_.emptyText, &share_.count,
                         &share_.container, &share_.emptyText}) {
    *carousel = nullptr;
  }
}

void MsgWidget::OnClosed() {
  if (AppModule* module = AppModule::Current()) module->OnWidgetClosed();
}
