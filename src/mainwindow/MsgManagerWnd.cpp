#include "mainwindow/MsgManagerWnd.h"

#include <zelvo/gf/GFApi.h>
#include <zelvo/gf/GFClassIds.h>
#include <zelvo/groundwork/KVRunLoop.h>
#include <zelvo/groundwork/UtilConvert.h>

#include "host/DesktopHelper.h"
#include "host/UsageReports.h"
#include "hosting/AppGlobals.h"
#include "hosting/AppModule.h"
#include "hosting/AppPackage.h"
#include "lists/RowActions.h"
#include "pushstore/MsgCenterHub.h"
#include "pushstore/PushStore.h"

namespace {

struct KindTexts {
  MsgKind kind;
  const char16_t* tabKey;
  const char16_t* container;
  const char16_t* clearReport;
  const char16_t* emptyTitle;
  const char16_t* emptyText;
};

// In the order of the tabs, left to right.
constexpr KindTexts kKinds[] = {
    {MsgKind::Dynamic, u"MSG_TYPE_DYNAMIC", u"DynamicContainer", UsageReports::kClearDynamicConfirmed,
     u"MSG_CENTER_NO_DYNAMIC_TITLE", u"MSG_CENTER_NO_DYNAMIC_TEXT"},
    {MsgKind::Share, u"MSG_TYPE_SHARE", u"ShareContainer", UsageReports::kClearSharesConfirmed,
     u"MSG_CENTER_NO_SHARE_TITLE", u"MSG_CENTER_NO_SHARE_TEXT"},
    {MsgKind::MyShare, u"MSG_TYPE_MY_SHARE", u"MyShareContainer", UsageReports::kClearMySharesConfirmed,
     u"MSG_CENTER_NO_MYSHARE_TITLE", u"MSG_CENTER_NO_MYSHARE_TEXT"},
    {MsgKind::System, u"MSG_TYPE_SYSTEM", u"SystemContainer", UsageReports::kClearSystemConfirmed,
     u"MSG_CENTER_NO_SYSTEM_MSG_TITLE", u"MSG_CENTER_NO_SYSTEM_MSG_TEXT"},
};

const KindTexts& TextsOf(MsgKind kind) {
  for (const KindTexts& texts : kKinds) {
    if (texts.kind == kind) return texts;
  }
  return kKinds[0];
}

template <class I>
ComPtr<I> FindNamed(IGFElement* under, const char16_t* name) {
  ComPtr<I> found;
  if (under) under->FindChild(name, IIDOf<I>(), found.PutVoid());
  return found;
}

std::u16string MarkName(MsgKind kind) {
  return std::u16string(TextsOf(kind).tabKey) + u"_IMG";
}

// A page showing rows read from the store answers that its kind has messages
// without asking again (a removal meanwhile comes as a notice, which asks);
// one without rows cannot say, as its rows may still be on their way.
std::optional<bool> RowsShownBy(const MsgPage* page) {
  if (page && page->ShowsRows()) return true;
  return std::nullopt;
}

bool KindHasMessages(MsgKind kind) {
  if (kind == MsgKind::MyShare) return PushStore::GetAllMyShareMsgNum() > 0;
  return PushStore::PushGetMsgCountByType(kind) > 0;
}

}  // namespace

const char16_t* MsgManagerWnd::TabKey(MsgKind kind) {
  return TextsOf(kind).tabKey;
}
const char16_t* MsgManagerWnd::ClearReportId(MsgKind kind) {
  return TextsOf(kind).clearReport;
}

MsgManagerWnd::MsgManagerWnd()
    : listeners_(this),
      destroyListener_(
          MakeComObject<CGFElementDestroyListener<MsgManagerWnd>>(this, &MsgManagerWnd::OnWindowDestroyed)) {}

MsgManagerWnd::~MsgManagerWnd() {
  Destroy();
  destroyListener_->Detach();
}

bool MsgManagerWnd::Create() {
  if (window_) return true;
  ComPtr<IGFElement> root = CreateFromPackageMarkup(u"MsgManagerWnd", nullptr);
  if (!root) return false;
  window_ = root.As<IGFWin>();
  if (!window_ || !FindElements()) {
    root->Destroy();
    ReleaseElements();
    return false;
  }

  // The desktop shows and groups the window as the app's, in the user's language.
  window_->SetWindowClass(AppName().c_str());
  window_->SetTitle(LoadText(u"MSG_CENTER_HINT").c_str());
  window_->SetSmallIcon((ResourceRoot() + u"msgcenter.png").c_str());
  window_->SetLargeIcon((ResourceRoot() + u"msgcenter_big_icon.ico").c_str());
  imgLineTop_->SetImageFile((ResourceRoot() + u"line_1.png").c_str());
  if (auto titleIcon = FindNamed<IGFElement>(window_.Get(), u"ImgTitleIcon")) {
    titleIcon->SetImageFile((ResourceRoot() + u"msgcenter.png").c_str());
  }
  btnClear_->SetText(LoadText(u"MSG_CENTER_CLEAR").c_str());
  btnSwitchToWidget_->SetTooltip(LoadText(u"MSG_CENTER_SWITCH_TO_WIDGET").c_str());

  if (auto supporter = window_.As<IGFEventSupporter>()) supporter->AddDestroyListener(destroyListener_.Get());
  listeners_.Listen(btnSwitchToWidget_.Get(), GFEVT_CLICK, &MsgManagerWnd::OnSwitchToWidget);
  listeners_.Listen(btnClear_.Get(), GFEVT_CLICK, &MsgManagerWnd::OnClear);
  listeners_.Listen(window_.Get(), GFEVT_KEYDOWN, &MsgManagerWnd::OnKey);

  UsageReports::ButtonReport(UsageReports::kMainWindowReady);
  BuildTabs();
  window_->Show(GF_SW_SHOWNORMAL);
  MsgCenterHub::Instance().AddObserver(this);
  return true;
}

bool MsgManagerWnd::FindElements() {
  IGFElement* root = window_.Get();
  tabsPanel_ = FindNamed<IGFElement>(root, u"TabsPanel");
  for (const KindTexts& texts : kKinds)
    containers_[Index(texts.kind)] = FindNamed<IGFElement>(root, texts.container);
  wholePage_ = FindNamed<IGFElement>(root, u"WholePageContainer");
  staNoMsg_ = FindNamed<IGFElement>(root, u"StaNoMsg");
  staTeach_ = FindNamed<IGFElement>(root, u"StaTeach");
  btnSwitchToWidget_ = FindNamed<IGFControl>(root, u"BtnSwitchToWidget");
  btnClear_ = FindNamed<IGFControl>(root, u"BtnClear");
  frameTop_ = FindNamed<IGFElement>(root, u"FrameTop");
  imgLineTop_ = FindNamed<IGFElement>(root, u"ImgLineTop");
  for (const ComPtr<IGFElement>& container : containers_) {
    if (!container) return false;
  }
  return tabsPanel_ && tabsPanel_.As<IGFTabPanel>() && wholePage_ && staNoMsg_ && staTeach_ &&
         btnSwitchToWidget_ && btnClear_ && frameTop_ && imgLineTop_;
}

void MsgManagerWnd::BuildTabs() {
  ComPtr<IGFTabPanel> panel = tabsPanel_.As<IGFTabPanel>();
  panel->SetPageArea(wholePage_.Get());
  const MsgKind current = MsgCenterHub::Instance().CurrentKind();
  for (const KindTexts& texts : kKinds) {
    ComPtr<IGFControl> tab = MakeGFControlOf(CLSID_GFTabButton);
    if (!tab) continue;
    tab->Create(tabsPanel_.Get(), 0);
    tab->SetElementName(texts.tabKey);
    const std::u16string text = LoadText(texts.tabKey);
    tab->SetText(text.c_str());
    tab->SetStyleClass(u"msgcenter_tabbutton");
    tab->SetButtonState(GF_BTN_NORMAL);
    tab->SetAnchor(u"TOPLEFT");
    tab->SetSize(kTabWidth, kTabHeight);
    // A text too long for its tab is cut with an ellipsis; the whole shows on hover.
    if (MeasureText(tab.Get()).cx > kTabWidth) tab->SetTooltip(text.c_str());
    if (texts.kind == MsgKind::Dynamic) tab->SetMargins(8, 4, 5, 4);
    if (texts.kind == current) tab->SetButtonState(GF_BTN_SELECTED);
    listeners_.Listen(tab.Get(), GFEVT_TABCLICK, &MsgManagerWnd::OnTabClick);
    tab->Show(GF_SW_SHOW);
    tabs_[Index(texts.kind)] = tab;
  }
  panel->LayoutTabs();

  // The other tabs' marks take the counts the showing read: one read of the
  // store for everything the opening window shows of it.
  std::optional<MsgCountsRecord> counts;
  ShowPage(current, &counts);
  if (!counts) counts = ReadCounts();
  const MsgCountsRecord shown = counts.value_or(MsgCountsRecord{});
  for (MsgKind kind : {MsgKind::Dynamic, MsgKind::Share, MsgKind::System})
    SetTabMark(kind, kind != current && PushStore::UnreadOf(shown, kind) > 0);
}

void MsgManagerWnd::SetTabMark(MsgKind kind, bool on) {
  ComPtr<IGFElement> tab = FindNamed<IGFElement>(tabsPanel_.Get(), TabKey(kind));
  if (!tab) return;
  const std::u16string name = MarkName(kind);
  ComPtr<IGFElement> mark = FindNamed<IGFElement>(tab.Get(), name.c_str());
  if (mark) {
    mark->SetHidden(on ? 0 : 1);
    return;
  }
  if (!on) return;
  mark = MakeGFElementOf(CLSID_GFPicture);
  if (!mark) return;
  mark->Create(tab.Get(), 0);
  mark->SetElementName(name.c_str());
  // In the tab's own coordinates: the tab clips its children.
  SIZE size{};
  tab->GetSize(&size);
  const RECT corner{size.cx - 20, 0, size.cx, 17};
  mark->SetRect(&corner);
  mark->SetImageFile((ResourceRoot() + u"RecvMsg.png").c_str());
  mark->Show(GF_SW_SHOW);
}

bool MsgManagerWnd::HasMark(MsgKind kind) const {
  ComPtr<IGFElement> tab = FindNamed<IGFElement>(tabsPanel_.Get(), TabKey(kind));
  const std::u16string name = MarkName(kind);
  ComPtr<IGFElement> mark = FindNamed<IGFElement>(tab.Get(), name.c_str());
  return mark && mark->IsVisible();
}

void MsgManagerWnd::ShowPage(MsgKind kind, std::optional<MsgCountsRecord>* counted) {
  if (!MsgKindFromNumber(ToNumber(kind))) return;
  MsgCenterHub::Instance().SetCurrentKind(ToNumber(kind));
  // The launch activates the tab the window was just made on: while no notice
  // has come and the loop has not turned, the store is as the showing left it,
  // its counts the same and nothing of the kind unread that the page shows.
  const std::uint64_t turn = KVRunLoop::Instance().TurnNumber();
  if (shownKind_ == kind && markedInTurn_ == turn) return;
  const bool shownAgain = shownKind_ && *shownKind_ != kind;
  shownKind_ = kind;
  auto known = shownContainers_.find(kind);
  if (known != shownContainers_.end()) {
    known->second->SetHidden(0);
    if (shownContainer_ && shownContainer_ != known->second) shownContainer_->SetHidden(1);
    shownContainer_ = known->second;
    const std::optional<MsgCountsRecord> counts = ShowEmptyState(kind, Page(kind), counted);
    if (MsgPage* page = Page(kind)) page->WillMarkShownRead(shownAgain);
    MarkShownRead(kind, counts);
    markedInTurn_ = turn;
    return;
  }
  ComPtr<IGFElement> container = containers_[Index(kind)];
  std::unique_ptr<MsgPage>& page = pages_[Index(kind)];
  if (!page) page = MakeMsgPage(kind);
  if (page) page->Init(container.Get());
  if (shownContainer_) shownContainer_->SetHidden(1);
  shownContainers_[kind] = container;
  const std::optional<MsgCountsRecord> counts = ShowEmptyState(kind, page.get(), counted);
  container->Show(GF_SW_SHOW);
  shownContainer_ = container;
  if (page) page->WillMarkShownRead(false);
  MarkShownRead(kind, counts);
  markedInTurn_ = turn;
}

std::optional<MsgCountsRecord> MsgManagerWnd::ReadCounts() {
  MsgCountsRecord counts{};
  if (!PushStore::PushGetMsgCounts(&counts)) return std::nullopt;
  return counts;
}

// Read after the page, as the page's rows and the read mark see the store.
std::optional<MsgCountsRecord> MsgManagerWnd::ShowEmptyState(MsgKind kind, const MsgPage* page,
                                                             std::optional<MsgCountsRecord>* counted) {
  std::optional<bool> has = RowsShownBy(page);
  std::optional<MsgCountsRecord> counts;
  if (!has || counted) counts = ReadCounts();
  if (!has && counts) has = PushStore::TotalOf(*counts, kind) > 0;
  UpdateEmptyState(has);
  if (counted) *counted = counts;
  return counts;
}

void MsgManagerWnd::MarkShownRead(MsgKind kind, const std::optional<MsgCountsRecord>& counts) {
  // Counts that found nothing unread spare the store's own check; without
  // them the store checks, and reports a failure.
  if (counts && PushStore::UnreadOf(*counts, kind) == 0) return;
  PushStore::PushUpdateReadStateByType(kind);
}

void MsgManagerWnd::UpdateEmptyState(std::optional<bool> known) {
  if (!window_) return;
  const MsgKind kind = MsgCenterHub::Instance().CurrentKind();
  const KindTexts& texts = TextsOf(kind);
  const bool has = known ? *known : KindHasMessages(kind);
  // Every notice of the shown kind comes here; its texts change with the kind only.
  if (emptyTextsOf_ != kind) {
    staNoMsg_->SetText(LoadText(texts.emptyTitle).c_str());
    staTeach_->SetText(LoadText(texts.emptyText).c_str());
    emptyTextsOf_ = kind;
  }
  // Each way, so that what one state hid the other shows again.
  staNoMsg_->SetHidden(has ? 1 : 0);
  staTeach_->SetHidden(has ? 1 : 0);
  btnClear_->SetHidden(has ? 0 : 1);
  imgLineTop_->SetHidden(has ? 0 : 1);
}

void MsgManagerWnd::Activate(MsgKind kind) {
  if (!window_) return;
  window_->Show(GF_SW_SHOW);
  window_->Show(GF_SW_RESTORE);
  window_->BringToFront();
  for (const KindTexts& texts : kKinds) {
    if (IGFControl* tab = Tab(texts.kind))
      tab->SetButtonState(texts.kind == kind ? GF_BTN_SELECTED : GF_BTN_NORMAL);
  }
  ShowPage(kind);
  SetTabMark(kind, false);
}

std::optional<bool> MsgManagerWnd::NoteKindChanged(MsgKind kind, DWORD events) {
  if (MsgCenterHub::Instance().CurrentKind() != kind) {
    SetTabMark(kind, PushStore::PushGetUnreadCountByType(kind) != 0);
    return std::nullopt;
  }
  // New messages and read marks take none away (the app's own mark of each new
  // message comes back as such a notice): a page showing rows still has them
  // in the store, or a notice of their removal is yet to come and asks again.
  constexpr DWORD kKeepsAll = ToNumber(PushEventBit::New) | ToNumber(PushEventBit::UnreadChanged);
  const bool keepsAll = events != 0 && (events & ~kKeepsAll) == 0;
  if (MsgPage* page = Page(kind); page && keepsAll && page->ShowsRows()) return true;
  const bool has = PushStore::PushGetMsgCountByType(kind) != 0;
  if (!has) {
    if (MsgPage* page = Page(kind)) page->ClearAll();
  }
  return has;
}

void MsgManagerWnd::OnPushCommand(const PushCommand* command) {
  if (!command || !window_) return;
  markedInTurn_.reset();
  // Whether the shown kind has messages, when the notice already says so.
  std::optional<bool> shownHas;
  switch (command->kind) {
    case ToNumber(PushKindBit::Dynamic):
    case ToNumber(PushKindBit::DynamicAlso):
      shownHas = NoteKindChanged(MsgKind::Dynamic, command->events);
      break;
    case ToNumber(PushKindBit::Share):
      shownHas = NoteKindChanged(MsgKind::Share, command->events);
      break;
    case ToNumber(PushKindBit::System):
      shownHas = NoteKindChanged(MsgKind::System, command->events);
      break;
    case ToNumber(PushKindBit::MyShare):
      if (MsgCenterHub::Instance().CurrentKind() == MsgKind::MyShare &&
          PushStore::GetAllMyShareMsgNum() == 0) {
        if (MsgPage* page = Page(MsgKind::MyShare)) page->ClearAll();
      }
      break;
    default:
      break;
  }
  UpdateEmptyState(shownHas);
}

HRESULT MsgManagerWnd::OnTabClick(const GFEvent* event) {
  LPCWSTR name = nullptr;
  if (!event || !event->sender || FAILED(event->sender->GetElementName(&name)) || !name) return S_OK;
  const std::u16string clicked(name);
  for (const KindTexts& texts : kKinds) {
    if (clicked != texts.tabKey) continue;
    ShowPage(texts.kind);
    if (texts.kind != MsgKind::MyShare) SetTabMark(texts.kind, false);
  }
  return S_OK;
}

HRESULT MsgManagerWnd::OnClear(const GFEvent*) {
  GFNativeWindow owner = 0;
  window_->GetHostWindow(&owner);
  const std::string text = Util::Convert::Utf16ToUtf8(LoadText(u"MSG_CENTER_CLEER_CONFIRM"));
  const std::string caption = Util::Convert::Utf16ToUtf8(LoadText(u"MSG_CENTER_HINT"));
  if (DesktopHelper::ZDMessageBox(owner, text.c_str(), caption.c_str(),
                                  DesktopHelper::kStyleYesNoInformation) != DesktopHelper::kAnswerYes) {
    return S_OK;
  }
  const MsgKind kind = MsgCenterHub::Instance().CurrentKind();
  UsageReports::ButtonReport(ClearReportId(kind));
  markedInTurn_.reset();
  PushStore::PushClearMsg(kind);
  return S_OK;
}

// The framework has moved the focus, pressed and scrolled; what is left to the
// window is closing, as its close button does.
HRESULT MsgManagerWnd::OnKey(const GFEvent* event) {
  if (!event || !window_) return S_OK;
  const bool escape = event->param1 == GF_VK_ESCAPE && event->param2 == 0;
  const bool ctrlW = event->param1 == 'W' && event->param2 == GF_MOD_CTRL;
  if (escape || ctrlW) window_->Close();
  return S_OK;
}

HRESULT MsgManagerWnd::OnSwitchToWidget(const GFEvent*) {
  if (AppModule* module = AppModule::Current())
    module->Run(Connection().runAppId, Connection().appId, u"mode=widget");
  if (window_) window_->Close();
  return S_OK;
}

HRESULT MsgManagerWnd::OnWindowDestroyed(IGFElement*) {
  OnClosed();
  return S_OK;
}

void MsgManagerWnd::Destroy() {
  if (MsgCenterHub* hub = MsgCenterHub::IfMade()) hub->RemoveObserver(this);
  listeners_.Clear();
  if (window_) {
    if (auto supporter = window_.As<IGFEventSupporter>())
      supporter->RemoveDestroyListener(destroyListener_.Get());
  }
  for (std::unique_ptr<MsgPage>& page : pages_) page.reset();
  for (ComPtr<IGFControl>& tab : tabs_) {
    if (tab) tab->Destroy();
  }
  if (window_) window_->Destroy();
  ReleaseElements();
}

void MsgManagerWnd::ReleaseElements() {
  window_ = nullptr;
  tabsPanel_ = nullptr;
  for (ComPtr<IGFElement>& container : containers_) container = nullptr;
  wholePage_ = staNoMsg_ = staTeach_ = frameTop_ = imgLineTop_ = shownContainer_ = nullptr;
  emptyTextsOf_.reset();
  btnSwitchToWidget_ = btnClear_ = nullptr;
  for (ComPtr<IGFControl>& tab : tabs_) tab = nullptr;
  shownContainers_.clear();
  markedInTurn_.reset();
}

void MsgManagerWnd::OnClosed() {
  if (AppModule* module = AppModule::Current()) module->OnMainWndClosed();
}
