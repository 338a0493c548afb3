// The three call styles and every named call, against the test host.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <zelvo/host/AppExports.h>

#include <zelvo/groundwork/KVRunLoop.h>
#include <zelvo/groundwork/UtilConvert.h>

#include "apphost/AppHost.h"
#include "host/HostApi.h"

namespace {

using F = PacketField;
using Lines = std::vector<std::string>;

// Drives the HostApi wrappers and checks both ends: the journal line the host writes for a call,
// and the status and out values the caller gets back. Answers and failures are set on the host by
// call name before the call is made. A waited call returns its answer at once; a posted one with a
// handler leaves an entry in the callback table until a result packet comes in through OnResult.
// The fixture starts the app as 5, which is the caller number that kSelfCaller turns into.
class HostCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.SetDelivery([](IHostPacket* packet) { return OnResult(packet); });
    ASSERT_TRUE(Startup(&host_, 5));
  }
  void TearDown() override { Cleanup(); }

  const Lines& Journal() { return host_.Journal().Lines(); }

  AppHost host_;
};

TEST_F(HostCallTest, EveryNamedCallWritesItsArgumentsInOrder) {
  // The expected line holds the call style, the name, the caller and each argument with its type,
  // so a changed width or order fails as well as a changed value.
  struct Case {
    std::function<HRESULT()> call;
    std::string line;
  };
  // Shared targets for the calls that return something; this test checks only what was sent, not
  // what arrives here.
  RECT rect;
  DWORD a = 0, b = 0;
  bool flag = false;
  std::u16string text;
  // The 9 shows that an explicit caller is passed on as given. The i32 fields keep the sign of
  // -10, and a null parameter string travels as null-str, distinct from an empty one.
  const std::vector<Case> cases = {
      {[] { return HostApi::RegisterEvent(u"AppUpdate", kSelfCaller); },
       "post RegisterEvent caller=5 str:\"AppUpdate\""},
      {[] { return HostApi::UnRegisterEvent(u"AppUpdate", 9); }, "post UnRegisterEvent caller=9 str:\"AppUpdate\""},
      {[] { return HostApi::InstallApp(300, 5, kSelfCaller); }, "post InstallApp caller=5 u32:300 u32:5"},
      {[&] { return HostApi::CheckAppInstalled(300, &flag, kSelfCaller); }, "wait CheckAppInstalled caller=5 u32:300"},
      {[] { return HostApi::UpdateAppInfo(300, kSelfCaller); }, "wait UpdateAppInfo caller=5 u32:300"},
      {[&] { return HostApi::QueryAppInfo(300, u"name", &text, kSelfCaller); },
       "wait QueryAppInfo caller=5 u32:300 str:\"name\""},
      {[] { return HostApi::SetAppRoamBoolean(5, 7, true, kSelfCaller); },
       "post SetAppRoamBoolean caller=5 u32:5 u32:7 bool:1"},
      {[&] { return HostApi::GetAppRoamBoolean(300, 2, &flag, kSelfCaller); },
       "wait GetAppRoamBoolean caller=5 u32:300 u32:2"},
      {[] { return HostApi::ButtonReport(u"0x8001c11", kSelfCaller); },
       "post ButtonReport caller=5 str:\"0x8001c11\""},
      {[] { return HostApi::APPClickReport(300, 2, 3, 4, 5, 6, kSelfCaller); },
       "post APPClickReport caller=5 u32:300 u16:2 u16:3 u32:4 u8:5 u8:6"},
      {[] { return HostApi::SetWidgetLayoutRect(5, -10, 20, 300, 400, kSelfCaller); },
       "post SetWidgetLayoutRect caller=5 u32:5 i32:-10 i32:20 i32:300 i32:400"},
      {[&] { return HostApi::GetWidgetLayoutRect(5, 1, 2, &rect, kSelfCaller); },
       "wait GetWidgetLayoutRect caller=5 u32:5 u32:1 u32:2"},
      {[&] { return HostApi::AdjustWidgetInScreen(1, 2, 3, 4, &a, &b, kSelfCaller); },
       "wait AdjustWidgetInScreen caller=5 u32:1 u32:2 u32:3 u32:4"},
      {[&] { return HostApi::GetZelvoDesktopPage(&a, kSelfCaller); }, "wait GetZelvoDesktopPage caller=5"},
      {[] { return HostApi::RunApp(300, u"p=1", nullptr, nullptr, kSelfCaller); },
       "post+result RunApp caller=5 u32:300 str:\"p=1\""},
      {[] { return HostApi::RunApp(300, nullptr, nullptr, nullptr, kSelfCaller); },
       "post+result RunApp caller=5 u32:300 null-str"},
  };
  for (const Case& c : cases) {
    // Starting from an empty journal makes the size check below mean that the wrapper sent exactly
    // one call. That check is an ASSERT because the next line reads the first entry.
    host_.Journal().Clear();
    EXPECT_EQ(c.call(), S_OK) << c.line;
    ASSERT_EQ(Journal().size(), 1u) << c.line;
    EXPECT_EQ(Journal()[0], c.line);
  }
}

TEST_F(HostCallTest, WaitedResultsReachTheOutValues) {
  // The four fields fill the rectangle in the order sent: 1, 2, 30, 40 become its four members
  // unchanged.
  host_.SetAnswer(u"GetWidgetLayoutRect", HostAnswer::With({F::U32(1), F::U32(2), F::U32(30), F::U32(40)}));
  RECT rect;
  EXPECT_EQ(HostApi::GetWidgetLayoutRect(5, 0, 0, &rect, kSelfCaller), S_OK);
  EXPECT_EQ(rect, (RECT{1, 2, 30, 40}));

  host_.SetAnswer(u"AdjustWidgetInScreen", HostAnswer::With({F::U32(11), F::U32(22)}));
  DWORD x = 0, y = 0;
  EXPECT_EQ(HostApi::AdjustWidgetInScreen(0, 0, 0, 0, &x, &y, kSelfCaller), S_OK);
  EXPECT_EQ(x, 11u);
  EXPECT_EQ(y, 22u);

  struct Case {
    const char* name;
    HostAnswer answer;
    HRESULT status;
    bool installed;
  };
  // Status and answer are separate: an empty reply is a successful call that says no, while a
  // missing reply is a failed call.
  const std::vector<Case> cases = {
      {"a u32 of 2 is installed", HostAnswer::With({F::U32(2)}), S_OK, true},
      {"a u32 of 0 is not", HostAnswer::With({F::U32(0)}), S_OK, false},
      {"no field: success, not installed", HostAnswer::Empty(), S_OK, false},
      {"no answer: failure, not installed", HostAnswer::None(), E_FAIL, false},
  };
  for (const Case& c : cases) {
    host_.SetAnswer(u"CheckAppInstalled", c.answer);
    bool installed = false;
    EXPECT_EQ(HostApi::CheckAppInstalled(300, &installed, kSelfCaller), c.status) << c.name;
    EXPECT_EQ(installed, c.installed) << c.name;
    // The short form returns only the bool, so its caller can't tell "not installed" from "the
    // call failed".
    EXPECT_EQ(HostApi::CheckAppInstalled(300), c.installed) << c.name;
  }
}

TEST_F(HostCallTest, NullStringResultReadsEmpty) {
  host_.SetAnswer(u"QueryAppInfo", HostAnswer::With({F::Str(static_cast<const WCHAR*>(nullptr))}));
  // Starts non-empty so that the check proves a null string clears the old value instead of
  // leaving it.
  std::u16string value = u"before";
  EXPECT_EQ(HostApi::QueryAppInfo(300, u"name", &value, kSelfCaller), S_OK);
  EXPECT_EQ(value, u"");
}

// Within a turn of the loop the host is asked once for each app's detail;
// the turn's end, an event from the host, a detail update and a new host each
// send the next question to the host again. A failed call is not held.
TEST_F(HostCallTest, AppAnswersHoldForTheRestOfTheTurn) {
  // The responder captures this by reference, so changing it changes the host's next answer. A
  // held answer then differs from it, which is how the test tells the two apart.
  std::u16string says = u"Chess";
  host_.SetResponder(u"QueryAppInfo", [&](const HostCallInfo&) { return HostAnswer::With({F::Str(says)}); });
  // Starts from "unset", so a call that succeeds without writing a value would not pass for an
  // answer.
  auto ask = [](DWORD appId, const WCHAR* key) {
    std::u16string value = u"unset";
    return HostApi::QueryAppInfo(appId, key, &value, kSelfCaller) == S_OK ? value : u"failed";
  };
  // Returns the number of calls since the last reading and empties the journal, so each reading
  // counts only its own stretch.
  auto calls = [&] {
    const std::size_t n = Journal().size();
    host_.Journal().Clear();
    return n;
  };
  // Begins a fresh turn with nothing held, then drops the journal lines written up to here.
  KVRunLoop::Instance().RunOnce(0);
  host_.Journal().Clear();

  EXPECT_EQ(ask(300, u"name"), u"Chess");
  EXPECT_EQ(ask(300, u"name"), u"Chess");
  EXPECT_EQ(calls(), 1u) << "the same question twice in a turn";
  EXPECT_EQ(ask(300, u"desc"), u"Chess");
  EXPECT_EQ(ask(301, u"name"), u"Chess");
  EXPECT_EQ(ask(300, u"name"), u"Chess");
  EXPECT_EQ(ask(301, static_cast<const WCHAR*>(nullptr)), u"Chess");
  EXPECT_EQ(ask(301, static_cast<const WCHAR*>(nullptr)), u"Chess");
  // The four are desc for 300, name for 301 and the two null keys. The repeated name for 300 is
  // still held from before, and a question with a null key is never held.
  EXPECT_EQ(calls(), 4u) << "another key, another app, a null key each time";

  struct Case {
    const char* what;
    std::function<void()> next;
  };
  const std::vector<Case> cases = {
      {"a new turn", [] { KVRunLoop::Instance().RunOnce(0); }},
      {"an event", [&] { host_.SendEvent(u"SomethingHappened", {}); }},
      {"a detail update", [] { HostApi::UpdateAppInfo(300, kSelfCaller); }},
      {"a new host", [&] {
         Cleanup();
         Startup(&host_, 5);
       }},
  };
  // In the first pass the host's answer changes from "Chess" to "Chess!", yet asking again still
  // gives "Chess"; only after the case's step does "Chess!" arrive. Each pass ends with a newly
  // held answer, which is what the next one starts from.
  for (const Case& c : cases) {
    EXPECT_EQ(ask(300, u"name"), says) << c.what;
    says += u"!";
    EXPECT_NE(ask(300, u"name"), says) << c.what << ": held";
    c.next();
    // Discards the calls made by the step itself, such as the UpdateAppInfo line, so that the
    // count below covers only the question.
    calls();
    EXPECT_EQ(ask(300, u"name"), says) << c.what << ": asked again";
    EXPECT_EQ(calls(), 1u) << c.what;
  }

  host_.SetAnswer(u"QueryAppInfo", HostAnswer::None());
  // App 302 hasn't been asked about before; for 300 a held answer could hide the failure.
  EXPECT_EQ(ask(302, u"name"), u"failed");
  host_.SetResponder(u"QueryAppInfo", [&](const HostCallInfo&) { return HostAnswer::With({F::Str(says)}); });
  EXPECT_EQ(ask(302, u"name"), says) << "a failure is asked again";
}

TEST_F(HostCallTest, HostFailuresGiveFailureAndLeaveOutValues) {
  struct Case {
    const char* name;
    std::function<void()> fail;
  };
  const std::vector<Case> cases = {
      {"CreateCall gives null", [&] { host_.FailCreateCall(u"QueryAppInfo"); }},
      {"Invoke gives null", [&] { host_.SetAnswer(u"QueryAppInfo", HostAnswer::None()); }},
  };
  for (const Case& c : cases) {
    c.fail();
    // On failure the old value stays, unlike a successful call with a null string, which empties
    // it.
    std::u16string value = u"untouched";
    EXPECT_EQ(HostApi::QueryAppInfo(300, u"name", &value, kSelfCaller), E_FAIL) << c.name;
    EXPECT_EQ(value, u"untouched") << c.name;
  }

  host_.FailCreateCall(u"ButtonReport");
  EXPECT_EQ(HostApi::ButtonReport(u"x", kSelfCaller), E_FAIL);
  host_.FailPost(u"InstallApp");
  EXPECT_EQ(HostApi::InstallApp(300, 5, kSelfCaller), E_FAIL);
  // The same FailPost covers this second call too; the short form reports the failure as false.
  EXPECT_FALSE(HostApi::InstallApp(300));
}

// The handler gets back the pointer given to RunApp, here the test's vector, which must therefore
// outlive any result still pending.
void CountResult(void* data, DWORD value, bool flag) {
  auto* seen = static_cast<std::vector<std::pair<DWORD, bool>>*>(data);
  seen->push_back({value, flag});
}

TEST_F(HostCallTest, PostedResultIsDeliveredOnceOnALaterTurn) {
  host_.SetAnswer(u"RunApp", HostAnswer::With({F::U32(300), F::Bool(true)}));
  std::vector<std::pair<DWORD, bool>> seen;
  ASSERT_EQ(HostApi::RunApp(300, u"", CountResult, &seen, kSelfCaller), S_OK);
  EXPECT_TRUE(seen.empty()) << "never inside Post";
  // The entry ties the call to its handler while the result is pending; delivery removes it.
  EXPECT_EQ(host_.CallbackTable()->size(), 1u);

  host_.RunPending();
  EXPECT_EQ(seen, (std::vector<std::pair<DWORD, bool>>{{300, true}}));
  EXPECT_TRUE(host_.CallbackTable()->empty());

  // A second result for the same id finds no entry.
  host_.SendResult(PacketKind::Result, 1, {F::U32(1), F::Bool(false)});
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(HostCallTest, ResultWithoutHandlerIsDropped) {
  EXPECT_EQ(HostApi::RunApp(300, u"", nullptr, nullptr, kSelfCaller), S_OK);
  // With no handler there is nothing to keep, so the table doesn't grow by calls whose results
  // nobody wants.
  EXPECT_TRUE(host_.CallbackTable()->empty());
  EXPECT_EQ(host_.RunPending(), 1);  // the host still answers; nothing waits for it
}

// The host keeps one copy of each call name, up to a bound: the calls past it
// hold names of their own, and every call still goes by its own name.
TEST_F(HostCallTest, CallsKeepTheirNamesPastTheNamesTheHostKeeps) {
  const std::size_t names = AppHost::kApiNamesKept + 10;
  std::vector<std::u16string> made;
  for (std::size_t i = 0; i < names; ++i) {
    // Two letters make each name distinct: 0 gives MadeUpAa, 25 gives MadeUpZa and 26 gives
    // MadeUpAb.
    made.push_back(u"MadeUp" + std::u16string{char16_t(u'A' + i % 26), char16_t(u'a' + i / 26)});
  }
  // The answer is set for the last name, which lies past the bound, so reading 7 proves that such
  // a call is still matched by its own name.
  host_.SetAnswer(made.back(), HostAnswer::With({F::U32(7)}));
  host_.Journal().Clear();
  for (const std::u16string& name : made) {
    IHostCall* call = host_.CreateCall(5, name.c_str());
    ASSERT_TRUE(call);
    IHostPacket* result = call->Invoke(kCallTimeoutMs);
    ASSERT_TRUE(result);
    PacketReader reader(result);
    // Comparing addresses picks out the last element; the other calls have no answer set and read
    // as 0.
    EXPECT_EQ(reader.ReadU32(), &name == &made.back() ? 7u : 0u);
    // The test makes these calls without the wrappers, so it must release both the result and the
    // call itself.
    result->Release();
    call->Release();
  }
  ASSERT_EQ(Journal().size(), names);
  for (std::size_t i = 0; i < names; ++i) {
    EXPECT_EQ(Journal()[i], "wait " + Util::Convert::Utf16ToUtf8(made[i]) + " caller=5");
  }
}

TEST_F(HostCallTest, PostFailureStoresNoHandler) {
  host_.FailPost(u"RunApp");
  std::vector<std::pair<DWORD, bool>> seen;
  EXPECT_EQ(HostApi::RunApp(300, u"", CountResult, &seen, kSelfCaller), E_FAIL);
  // An entry left here would wait for a result that never comes and keep a pointer to seen, a
  // local of this test.
  EXPECT_TRUE(host_.CallbackTable()->empty());
}

TEST_F(HostCallTest, KindTwoResultLooksOnlyInTheSecondTable) {
  host_.SetAnswer(u"RunApp", HostAnswer::None());  // the host never answers by itself
  std::vector<std::pair<DWORD, bool>> seen;
  ASSERT_EQ(HostApi::RunApp(300, u"", CountResult, &seen, kSelfCaller), S_OK);
  // The only entry is the call just posted, so the first key is its id.
  const DWORD id = host_.CallbackTable()->begin()->first;

  // The packet is accepted although its id matches no entry in the second table. The entry under
  // the same id in the first table stays, as the next result shows by reaching the handler.
  EXPECT_TRUE(host_.SendResult(PacketKind::Result2, id, {F::U32(1), F::Bool(true)}));
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(host_.CallbackTable()->size(), 1u);

  host_.SendResult(PacketKind::Result, id, {F::U32(1), F::Bool(true)});
  EXPECT_EQ(seen.size(), 1u);
}

// Starting and then cleaning up tests the state after a host has gone, not one in which there
// never was a host.
TEST(HostCallWithoutHost, EveryCallFailsAndSendsNothing) {
  AppHost host;
  ASSERT_TRUE(Startup(&host, 5));
  Cleanup();
  RECT rect;
  // The out values start as something other than zero, false or empty, so a wrapper that reset
  // them on failure would be noticed.
  DWORD a = 7;
  bool flag = true;
  std::u16string text = u"kept";
  const std::vector<std::function<HRESULT()>> calls = {
      [] { return HostApi::RegisterEvent(u"AppUpdate", kSelfCaller); },
      [] { return HostApi::InstallApp(1, 2, kSelfCaller); },
      [&] { return HostApi::CheckAppInstalled(1, &flag, kSelfCaller); },
      [&] { return HostApi::QueryAppInfo(1, u"name", &text, kSelfCaller); },
      [] { return HostApi::SetAppRoamBoolean(1, 7, true, kSelfCaller); },
      [&] { return HostApi::GetWidgetLayoutRect(1, 0, 0, &rect, kSelfCaller); },
      [&] { return HostApi::GetZelvoDesktopPage(&a, kSelfCaller); },
      [] { return HostApi::RunApp(1, u"", CountResult, nullptr, kSelfCaller); },
  };
  for (const auto& call : calls) EXPECT_EQ(call(), E_FAIL);
  EXPECT_TRUE(host.Journal().Lines().empty());
  EXPECT_TRUE(flag);
  EXPECT_EQ(text, u"kept");
  EXPECT_EQ(a, 7u);
  // The form with an out value left flag at true, while this one has to return something and gives
  // false.
  EXPECT_FALSE(HostApi::CheckAppInstalled(1));
}

}  // namespace
