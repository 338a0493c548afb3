/*
 * Plays a script of commands against a hosted app, acting as its host, its platform and its user.
 * Run feeds each line to RunLine, which splits it, finds the verb in the table from Verbs and
 * calls the handler through a member pointer. Handlers act on the app, the host, the world, the
 * windows or the pushctl program, and report trouble through Fail or Usage, which leave the
 * message in error_. The first failing line ends the script. After a successful one the pending
 * work is run, so the next line sees its effects.
 */
#include "apphost/ScenarioRunner.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <sstream>

#include <spawn.h>
#include <sys/wait.h>

#include <zelvo/gf/GFApi.h>
#include <zelvo/gf/GFMessages.h>
#include <zelvo/groundwork/CKVHttpDownload.h>
#include <zelvo/groundwork/KVRunLoop.h>
#include <zelvo/groundwork/UtilConvert.h>
#include <zelvo/host/HostApiNames.h>
#include <zelvo/pushrelay/PushRelayApi.h>

#include "ZelvoState.h"
#include "apphost/ScenarioElements.h"

// POSIX leaves it to the program to declare this; RunPushctl hands it to the child as its
// environment.
extern char** environ;

namespace {

// Splits a journal line with the script's own splitter, so that Expect can compare it word by word
// with what the script wrote.
std::vector<std::string> JournalWords(const std::string& line) {
  std::vector<std::string> words;
  SplitScenarioWords(line, &words);
  return words;
}

// Tells the host's own API names from the platform libraries' calls, by exact match. Answer uses
// it to choose which of the two kinds of responder it sets.
bool IsHostName(const std::string& name) {
  const std::u16string wide = Util::Convert::Utf8ToUtf16(name);
  for (std::u16string_view known : HostApiNames::kAll)
    if (known == wide) return true;
  return false;
}

}  // namespace

ScenarioRunner::ScenarioRunner(HostedApp& app, AppHost& host, DWORD appId, std::FILE* out,
                               ZelvoState::World* world, std::string root)
    : app_(app), host_(host), appId_(appId), out_(out), world_(world), root_(std::move(root)) {}

// Returns 0 when the whole script passed, else the number of the line that stopped it, counted
// from 1 with blank and comment lines included.
int ScenarioRunner::Run(std::istream& script) {
  std::string line;
  int number = 0;
  while (std::getline(script, line)) {
    ++number;
    // Asked before each line, so a stop takes effect between commands; the line just read is
    // reported but not run.
    if (stop_ && stop_()) {
      error_ = "stopped by a signal";
      std::fprintf(out_, "line %d: %s\n", number, error_.c_str());
      return number;
    }
    if (!RunLine(line)) {
      std::fprintf(out_, "line %d: %s\n", number, error_.c_str());
      return number;
    }
  }
  return 0;
}

// Always false, so a handler can store its message and leave in one statement: `return Fail(...)`.
bool ScenarioRunner::Fail(std::string message) {
  error_ = std::move(message);
  return false;
}

// The one table behind dispatch, usage messages and the generated documentation. Verbs of one
// group must stand together, because VerbTables starts a new heading whenever the group changes.
// Several verbs share a handler, which then looks at words[0] to tell them apart.
const std::vector<ScenarioVerb>& ScenarioRunner::Verbs() {
  using R = ScenarioRunner;
  // Built on the first call and never changed, so the pointer RunLine keeps in verb_ stays good
  // while a handler runs.
  static const std::vector<ScenarioVerb> verbs = {
      {"startup", "Lifecycle", &R::Startup,
       {{"startup [APP]", "`Startup(host, APP)`; APP defaults to `--app-id`. Prints `startup: true` or `false`."}}},
      {"startup-null", "Lifecycle", &R::Startup, {{"startup-null [APP]", "`Startup(null, APP)`"}}},
      {"run", "Lifecycle", &R::RunApp, {{"run APP \"TEXT\"", "`Run(APP, 0, TEXT)`"}}},
      {"run-null", "Lifecycle", &R::RunApp, {{"run-null APP", "`Run(APP, 0, null)`"}}},
      {"exit", "Lifecycle", &R::ExitApp, {{"exit", "`Exit()`"}}},
      {"cleanup", "Lifecycle", &R::CleanupApp, {{"cleanup", "`Cleanup()`"}}},
      {"answer", "The host's side", &R::Answer,
       {{"answer API FIELD...", "the host answers API with a result packet of these fields"},
        {"answer API empty", "a result packet without fields"},
        {"answer API none", "no answer: a waited call gets null, a posted call no result"},
        {"answer API raw HEX", "a result packet of exactly these bytes, two hexadecimal digits a byte, handed over "
                               "as given (a length word larger than the packet, a string of an odd length)"},
        {"answer QueryAppInfo KEY FIELD...", "the answer for that key only (`name`, `logo_16_url`, ...), in any "
                                             "of the forms above (`empty`, `none`, `raw HEX`; `world`: that key's "
                                             "default again); the other keys keep theirs"},
        {"answer API world", "back to the default answer"},
        {"answer CALL N", "for a platform library's call (`ZDMessageBox`, `ZDOfflineLogic`, `ZCRunApp`, ...): "
                          "answer N"},
        {"answer CALL world", "the platform library's own answer again"}}},
      {"result", "The host's side", &R::SendResult,
       {{"result KIND ID FIELD...", "sends a result packet of KIND (1 or 2) for call ID, whether or not a call has that "
                                    "id; prints `OnResult`'s answer (`result: true`)"}}},
      {"event", "The host's side", &R::SendEvent, {{"event NAME FIELD...", "sends the event packet NAME with these fields"}}},
      {"advance", "The host's side", &R::Advance,
       {{"advance MS", "moves the manual clock by MS milliseconds, firing the timers due"}}},
      {"settle", "The host's side", &R::Settle,
       {{"settle MS", "turns the loop on the real clock until no download is in flight, for at most MS "
                      "milliseconds (pictures the app fetches from a web server)"}}},
      {"clock", "The host's side", &R::Clock,
       {{"clock SECONDS", "sets the platform's clock (seconds since 1970); `advance` moves it on"}}},
      {"journal", "The host's side", &R::ShowJournal,
       {{"journal", "prints the journal lines written since the last `journal`"}}},
      {"world", "The platform's world and store", &R::World,
       {{"world app ID installed|install-succeeds|held-back 0|1", "changes what the world knows of app ID"},
        {"world friend ID [nickname=\"...\"] [given=\"...\"] [head=N] [key=N]",
         "adds or changes a friend (the data center tells the app)"},
        {"world set online 0|1", "the online flag (the desktop helper's online check)"},
        {"world set desktop-page N", "the desktop page; the app hears \"DesktopChange\" (old page, N, false)"},
        {"world set screen W H", "the screen's size, which the world keeps the widget on"},
        {"world set roam-number KEY N", "a roaming number of the roam-settings library (11: how dynamic messages "
                                        "are shielded)"},
        {"world roam APP FLAG 0|1", "an app's roaming flag; when it changes the host sends \"AppRoamSetting\" "
                                    "(APP, FLAG)"}}},
      {"store", "The platform's world and store", &R::Store,
       {{"store KIND key=value... [flag]",
         "`pushctl post KIND --key value ...` on the scenario's root (`store system title=\"Hi\"`, `store share "
         "app=2001 friend=10001 words=\"try it\"`); its notice reaches the app before the next command"},
        {"store clear KIND", "`pushctl clear KIND`: the store forgets every message of the kind"},
        {"store read KIND key=value... [unread]", "`pushctl read KIND --key value ...` (`store read system id=3`, "
                                                  "`store read dynamic app=2004 unread`)"},
        {"store delete KIND key=value...", "`pushctl delete KIND --key value ...` (`store delete share app=2001 "
                                           "time=1766390000`); a message not there fails the line"}}},
      {"push", "The platform's world and store", &R::Push,
       {{"push KIND EVENTS APP SHAREKIND THIRD MSGID",
         "a push command straight to the app's store callback, with no change in the store (`pushctl notify`); "
         "KIND is a number or kinds joined by `+` (`dynamic+share`: 3), of dynamic 1, share 2, system 4, "
         "dynamic-also 8, myshare 16"}}},
      {"move", "Windows and input", &R::Pointer,
       {{"move X Y", "the pointer moves to a screen point, in the window under it"},
        {"move NAME [DX DY]", "the same at an offset inside the element (its centre without one); a negative "
                              "offset counts from the right or bottom edge"}}},
      {"press", "Windows and input", &R::Pointer, {{"press X Y | press NAME [DX DY]", "moves there and presses the button"}}},
      {"release", "Windows and input", &R::Pointer, {{"release X Y | release NAME [DX DY]", "releases the button there"}}},
      {"click", "Windows and input", &R::Pointer, {{"click X Y | click NAME [DX DY]", "moves there, presses and releases"}}},
      {"wheel", "Windows and input", &R::Pointer,
       {{"wheel X Y STEPS | wheel NAME STEPS", "wheel steps (negative: towards the user)"}}},
      {"close", "Windows and input", &R::CloseWindow,
       {{"close WINDOW", "closes the window of that name as its user would (its close button)"}}},
      {"shot", "Windows and input", &R::Shot,
       {{"shot FILE.png [WINDOW]", "writes the window (the first shown one without a name) as a PNG"}}},
      {"resize", "Windows and input", &R::Resize,
       {{"resize NAME W H", "gives the element (a window, say) that width and height"}}},
      {"tree", "Windows and input", &R::Tree,
       {{"tree [NAME]", "prints the element tree of every window, or of NAME: name, screen rectangle, shown or "
                        "hidden, disabled, text"}}},
      {"expect", "Expectations", &R::Expect,
       {{"expect call API [FIELD...]", "some journal line so far is a call of API whose first fields are these"},
        {"expect no-call API", "no journal line so far is a call of API"},
        {"expect text NAME \"TEXT\"", "the element NAME shows exactly TEXT"},
        {"expect shown NAME", "the element is shown (itself and its parents)"},
        {"expect hidden NAME", "the element is not shown"},
        {"expect children NAME N", "the element has N children"},
        {"expect state NAME N", "the button's state is N (0 normal, 1 hover, 2 pressed, 3 selected)"},
        {"expect scroll NAME N", "the list NAME is scrolled N pixels down"},
        {"expect rect NAME L T R B", "the element's screen rectangle is this one"},
        {"expect absent NAME", "there is no element of that name (or path)"},
        {"expect cursor NAME CURSOR", "the pointer over the element shows CURSOR (`hand`, `arrow`): the "
                                      "element's own, else the nearest enclosing element's, else `arrow`"},
        {"expect tooltip NAME \"TEXT\"", "the element's tooltip is exactly TEXT (`\"\"`: none)"}}},
      {"key", "Keys and drags", &R::Key,
       {{"key [NAME] KEY", "a key press for the focused element, or for NAME after it takes the focus; KEY is "
                           "Tab, Enter, Space, Escape, Left, Right, Up, Down, PageUp, PageDown, Home, End or a "
                           "letter, after Shift+, Ctrl+ or Alt+"}}},
      {"drag", "Keys and drags", &R::Drag,
       {{"drag NAME [X Y] DX DY", "presses at NAME's centre (or at X Y inside it), moves by DX DY in four "
                                 "steps and releases"}}},
  };
  return verbs;
}

// Writes the verb table as Markdown, one heading and table for each run of verbs with the same
// group, in table order.
std::string ScenarioRunner::VerbTables() {
  std::string text;
  std::string group;
  for (const ScenarioVerb& verb : Verbs()) {
    if (verb.group != group) {
      group = verb.group;
      text += (text.empty() ? "" : "\n") + std::string("### ") + group + "\n\n| command | does |\n|---|---|\n";
    }
    for (const ScenarioVerb::Form& form : verb.forms) {
      std::string usage;
      // A bare bar would end the table cell, so "press X Y | press NAME" is written with a
      // backslash before the bar.
      for (char c : std::string(form.usage)) usage += c == '|' ? std::string("\\|") : std::string(1, c);
      text += "| `" + usage + "` | " + form.does + " |\n";
    }
  }
  return text;
}

// Runs one line and says whether the script may go on. Nothing here throws the error away: it
// stays in error_ for Run to print.
bool ScenarioRunner::RunLine(const std::string& line) {
  std::vector<std::string> words;
  if (!SplitScenarioWords(line, &words)) return Fail("unterminated quote");
  // Blank lines and comments succeed without being echoed, but they have been split first, so an
  // unterminated quote in a comment still fails.
  if (words.empty() || words[0][0] == '#') return true;
  std::fprintf(out_, "> %s\n", line.c_str());
  const std::vector<ScenarioVerb>& verbs = Verbs();
  auto found = std::find_if(verbs.begin(), verbs.end(), [&](const ScenarioVerb& v) { return v.name == words[0]; });
  if (found == verbs.end()) {
    std::string known;
    for (const ScenarioVerb& v : verbs) known += (known.empty() ? "" : " ") + std::string(v.name);
    return Fail("unknown command: " + words[0] + " (commands: " + known + ")");
  }
  // Usage reads the forms from verb_, so it is only set while the handler runs and Usage must not
  // be called outside one.
  verb_ = &*found;
  const bool done = (this->*found->handler)(words);
  verb_ = nullptr;
  if (!done) return false;
  // The loop comes first, then the host's queue, then painting, so that what the command set off
  // has been handled before the windows are drawn and the next line looks at them. A failed
  // command returns before this.
  KVRunLoop::Instance().RunPending();
  host_.RunPending();
  GFPaintPending();
  return true;
}

// Builds the message from the same forms the documentation uses, joined with bars, so a change in
// the table reaches both. Returns false like Fail.
bool ScenarioRunner::Usage() {
  std::string forms;
  for (const ScenarioVerb::Form& form : verb_->forms) forms += (forms.empty() ? "" : " | ") + std::string(form.usage);
  return Fail("usage: " + forms);
}

// A missing word means the runner's own app id and counts as success; false is kept for a word
// that is there but is not a number of 32 bits. `id` is left alone in that case.
bool ScenarioRunner::AppIdAt(const std::vector<std::string>& words, std::size_t index, DWORD* id) {
  long long number = 0;
  if (words.size() <= index) {
    *id = appId_;
    return true;
  }
  if (!ParseNumber(words[index], 0, 0xFFFFFFFFll, &number)) return false;
  *id = static_cast<DWORD>(number);
  return true;
}

bool ScenarioRunner::Startup(const std::vector<std::string>& words) {
  DWORD id = 0;
  // One word gives the default id, two give that id, more are refused.
  if (words.size() > 2 || !AppIdAt(words, 1, &id)) return Usage();
  // "startup-null" shares this handler and differs only in the null host. A refusal by the app is
  // printed, not treated as a failed line, so a script can go on after it.
  const bool started = app_.Startup(words[0] == "startup" ? &host_ : nullptr, id);
  std::fprintf(out_, "startup: %s\n", started ? "true" : "false");
  return true;
}

bool ScenarioRunner::RunApp(const std::vector<std::string>& words) {
  DWORD id = 0;
  // Unlike startup, the id must be written out here, so AppIdAt's default is never used.
  if (words.size() < 2 || !AppIdAt(words, 1, &id)) return Usage();
  if (words[0] == "run-null") {
    if (words.size() != 2) return Usage();
    app_.RunWithNull(id);
    return true;
  }
  std::u16string text;
  // The text must be the third and last word and pass Unquote. As with startup, the app's answer
  // is printed and does not decide whether the line succeeds.
  if (words.size() != 3 || !Unquote(words[2], &text)) return Usage();
  std::fprintf(out_, "run: %s\n", app_.Run(id, text) ? "true" : "false");
  return true;
}

// Sends a result packet by hand. The id is taken from the script as it is, without asking whether
// a call with that id is waiting, so unexpected results can be tried too.
bool ScenarioRunner::SendResult(const std::vector<std::string>& words) {
  long long kind = 0, id = 0;
  if (words.size() < 3 || !ParseNumber(words[1], 1, 2, &kind) || !ParseNumber(words[2], 0, 0xFFFFFFFFll, &id)) {
    return Usage();
  }
  std::vector<PacketField> fields;
  // Fields start at the fourth word and may be left out; one bad word fails the line before
  // anything is sent.
  for (std::size_t i = 3; i < words.size(); ++i) {
    PacketField field;
    if (!ParseFieldWord(words[i], &field)) return Fail("not a field: " + words[i]);
    fields.push_back(field);
  }
  // The cast is sound because ParseNumber has limited the kind to 1 or 2.
  const bool taken = host_.SendResult(static_cast<PacketKind>(kind), static_cast<DWORD>(id), fields);
  std::fprintf(out_, "result: %s\n", taken ? "true" : "false");
  return true;
}

bool ScenarioRunner::CloseWindow(const std::vector<std::string>& words) {
  if (words.size() != 2) return Usage();
  // The first window in creation order with that name is closed, whether shown or hidden. Only
  // windows are compared, not the elements inside them.
  for (const ComPtr<IGFWin>& window : Windows()) {
    if (NameOf(window.Get()) != words[1]) continue;
    window->Close();
    return true;
  }
  return Fail("no window named " + words[1]);
}

bool ScenarioRunner::ExitApp(const std::vector<std::string>& words) {
  if (words.size() != 1) return Usage();
  app_.Exit();
  return true;
}

bool ScenarioRunner::CleanupApp(const std::vector<std::string>& words) {
  if (words.size() != 1) return Usage();
  app_.Cleanup();
  return true;
}

bool ScenarioRunner::SendEvent(const std::vector<std::string>& words) {
  if (words.size() < 2) return Usage();
  std::vector<PacketField> fields;
  // Every field is parsed before the packet goes out, so a bad word sends no half-built event.
  for (std::size_t i = 2; i < words.size(); ++i) {
    PacketField field;
    if (!ParseFieldWord(words[i], &field)) return Fail("not a field: " + words[i]);
    fields.push_back(field);
  }
  host_.SendEvent(Util::Convert::Utf8ToUtf16(words[1]), fields);
  return true;
}

bool ScenarioRunner::Advance(const std::vector<std::string>& words) {
  long long ms = 0;
  if (words.size() != 2 || !ParseNumber(words[1], 0, INT32_MAX, &ms)) return Usage();
  // Only manual time moves here. Downloads on worker threads are not helped by it; they need
  // settle.
  KVRunLoop::Instance().AdvanceClock(ms);
  return true;
}

// Waits for downloads, but a timeout is not a failure: the outcome is printed and the line
// succeeds either way, so a script that depends on a picture has to check for it itself.
bool ScenarioRunner::Settle(const std::vector<std::string>& words) {
  long long ms = 0;
  if (words.size() != 2 || !ParseNumber(words[1], 0, INT32_MAX, &ms)) return Usage();
  // Transfers run on worker threads of their own and end on the loop; the
  // manual clock does not move them, so this waits on the real one.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // Waits in short turns, so the count and the deadline are looked at again after each. With
  // `settle 0` the loop is skipped and only the turns below run.
  while (CKVHttpDownload::ActiveWorkerCount() > 0 && std::chrono::steady_clock::now() < until) {
    KVRunLoop::Instance().RunOnce(20);
  }
  // What the last transfer posted, and what its listeners did with it.
  for (int turn = 0; turn < 4; ++turn) {
    KVRunLoop::Instance().RunOnce(0);
    host_.RunPending();
  }
  // Counted again after the extra turns, since work done there may have started another download.
  const int left = CKVHttpDownload::ActiveWorkerCount();
  std::fprintf(out_, "settle: %s\n", left == 0 ? "no download in flight" : "downloads still in flight");
  return true;
}

bool ScenarioRunner::Clock(const std::vector<std::string>& words) {
  long long seconds = 0;
  if (words.size() != 2 || !ParseNumber(words[1], 0, 0xFFFFFFFFll, &seconds)) return Usage();
  // Sets the time outright; it does not advance timers, which is left to `advance`.
  ZelvoState::SetClockEpoch(static_cast<std::uint32_t>(seconds));
  return true;
}

bool ScenarioRunner::ShowJournal(const std::vector<std::string>& words) {
  if (words.size() != 1) return Usage();
  const auto& lines = host_.Journal().Lines();
  for (; journalShown_ < lines.size(); ++journalShown_) std::fprintf(out_, "  %s\n", lines[journalShown_].c_str());
  return true;
}

// Chooses between three targets: a platform library's call, one key of QueryAppInfo, or a host API
// as a whole. `world` takes the scripted answer away again in each of them.
bool ScenarioRunner::Answer(const std::vector<std::string>& words) {
  if (words.size() < 3) return Usage();
  if (!IsHostName(words[1])) {
    // A platform library's call: one number, or back to the library's own answer.
    ZelvoState::PlatformJournal& journal = ZelvoState::PlatformJournal::Instance();
    long long number = 0;
    if (words[2] == "world") {
      journal.SetResponder(words[1], nullptr);
    } else if (words.size() == 3 && ParseNumber(words[2], 0, 0xFFFFFFFFll, &number)) {
      journal.SetAnswer(words[1], static_cast<std::uint32_t>(number));
    } else {
      return Fail("a platform call is answered with one number or world");
    }
    return true;
  }
  const std::u16string api = Util::Convert::Utf8ToUtf16(words[1]);
  // The key form has to be tried before the general one, which would take the key for a field and
  // refuse it.
  if (api == u"QueryAppInfo" && words.size() >= 4 && IsAppInfoKey(words[2])) return AnswerAppInfoKey(words);
  // An answer for the whole API, `world` included, forgets the answers for single keys. Otherwise
  // the next key command would bring the old ones back.
  if (api == u"QueryAppInfo") appInfoAnswers_.clear();
  if (words[2] == "world") {
    if (words.size() != 3) return Usage();
    host_.ClearResponder(api);
    return true;
  }
  HostAnswer answer;
  if (!AnswerFrom(words, 2, &answer)) return false;
  host_.SetAnswer(api, std::move(answer));
  return true;
}

// Keys are recognised by exclusion: a word that is none of the four answer keywords and does not
// parse as a field. So `answer QueryAppInfo empty` is still an answer for the whole API.
bool ScenarioRunner::IsAppInfoKey(const std::string& word) {
  PacketField field;
  return word != "none" && word != "empty" && word != "world" && word != "raw" && !ParseFieldWord(word, &field);
}

// Keeps one answer per key in appInfoAnswers_ and puts a single responder in front of them that
// picks by the key asked for.
bool ScenarioRunner::AnswerAppInfoKey(const std::vector<std::string>& words) {
  // answer QueryAppInfo KEY ...: that key's answer; the others keep theirs.
  const std::u16string key = Util::Convert::Utf8ToUtf16(words[2]);
  if (words[3] == "world") {
    if (words.size() != 4) return Usage();
    // Only this key goes back to its default. The responder is set again below even when the map
    // is now empty, and then passes each call on to DefaultAnswer.
    appInfoAnswers_.erase(key);
  } else {
    HostAnswer answer;
    if (!AnswerFrom(words, 3, &answer)) return false;
    // A later answer for the same key replaces the earlier one.
    appInfoAnswers_[key] = std::move(answer);
  }
  // The lambda looks in the map when a call arrives, not now, so later changes to the map count at
  // once. It holds `this`, so the runner must live as long as the host may call the responder.
  host_.SetResponder(u"QueryAppInfo", [this](const HostCallInfo& call) {
    // The key is the last field written, so the first one read.
    packet_layout::FieldCursor cursor(call.buffer.data(), static_cast<DWORD>(call.buffer.size()));
    // A call without a readable field gives no key and, like a key nobody scripted, gets the
    // default answer.
    const std::optional<packet_layout::FieldBytes> key = cursor.Next();
    auto it = key ? appInfoAnswers_.find(packet_layout::DecodeString(*key)) : appInfoAnswers_.end();
    return it != appInfoAnswers_.end() ? it->second : host_.DefaultAnswer(call);
  });
  return true;
}

// Reads an answer from word `at` to the end of the line: 2 for a whole API, 3 after a QueryAppInfo
// key. `answer` is written only on success; on failure the message is already set, so callers just
// return false.
bool ScenarioRunner::AnswerFrom(const std::vector<std::string>& words, std::size_t at, HostAnswer* answer) {
  // FIELD... | empty | none | raw HEX
  const std::string& first = words[at];
  // These two are different for the app: `none` stands for no packet at all, `empty` for a packet
  // without fields. Either must be the last word.
  if (first == "none" || first == "empty") {
    if (words.size() != at + 1) return Usage();
    *answer = first == "none" ? HostAnswer::None() : HostAnswer::Empty();
    return true;
  }
  if (first == "raw") {
    std::vector<BYTE> bytes;
    // All bytes are one word, so HEX cannot be split by spaces; an odd digit or a second word
    // fails the line.
    if (words.size() != at + 2 || !ParseHexBytes(words[at + 1], &bytes)) {
      return Fail("raw takes one word of hexadecimal digits, two a byte");
    }
    *answer = HostAnswer::Raw(std::move(bytes));
    return true;
  }
  // The remaining words are all fields, in the order they are to appear in the packet.
  std::vector<PacketField> fields;
  for (std::size_t i = at; i < words.size(); ++i) {
    PacketField field;
    if (!ParseFieldWord(words[i], &field)) return Fail("not a field: " + words[i]);
    fields.push_back(field);
  }
  *answer = HostAnswer::With(std::move(fields));
  return true;
}

// Checks the journal for a call, or hands checks on elements to ExpectElement. Nothing is waited
// for: only what has been written so far counts.
bool ScenarioRunner::Expect(const std::vector<std::string>& words) {
  // Kept in step with the branches of ExpectElement and ExpectLook; a name missing here is
  // answered with the usage message.
  static const std::set<std::string> kElementChecks = {"text",  "shown",  "hidden", "children", "state",
                                                        "scroll", "rect", "absent", "cursor",   "tooltip"};
  if (words.size() >= 3 && kElementChecks.count(words[1])) return ExpectElement(words);
  if (words.size() < 3 || (words[1] != "call" && words[1] != "no-call")) {
    return Usage();
  }
  const bool wanted = words[1] == "call";
  // Searches from the oldest line and includes lines that `journal` has already printed.
  for (const std::string& line : host_.Journal().Lines()) {
    const std::vector<std::string> got = JournalWords(line);
    // STYLE API caller=N FIELD..., or "platform CALL FIELD..." and "notify NotifyAppExit app=N"
    if (got.size() < 2 || got[1] != words[2]) continue;
    // Finds where the fields start. In `STYLE API caller=7 A B` that is word 3, in `platform CALL
    // A B` it is word 2. The caller is left out of the comparison.
    const std::size_t first = got.size() > 2 && got[2].rfind("caller=", 0) == 0 ? 3 : 2;
    bool matches = true;
    // The script's fields start at its word 3 and are compared as a prefix: `expect call API A`
    // accepts a line with fields A and B, but not one with B alone. Without fields, the name is
    // enough.
    for (std::size_t i = 3; matches && i < words.size(); ++i) {
      const std::size_t at = first + (i - 3);
      matches = at < got.size() && got[at] == words[i];
    }
    if (!matches) continue;
    // The first match settles it both ways. Fields given after no-call narrow it too, so that only
    // calls starting with those fields are forbidden.
    if (wanted) return true;
    return Fail("expected no call of " + words[2] + ", found: " + line);
  }
  if (!wanted) return true;
  std::string wantedText;
  for (std::size_t i = 2; i < words.size(); ++i) wantedText += (i > 2 ? " " : "") + words[i];
  return Fail("expected a call " + wantedText + ", found none");
}

// Checks one property of one element. The path is looked up afresh, so the check sees the tree as
// it is after the previous command.
bool ScenarioRunner::ExpectElement(const std::vector<std::string>& words) {
  const std::string& what = words[1];
  ComPtr<IGFElement> element = FindElement(words[2]);
  // Handled before the null check below, as this is the one check for which a missing element is
  // the good outcome.
  if (what == "absent") {
    if (words.size() != 3) return Fail("expect absent takes a name");
    return element ? Fail(words[2] + " is there") : true;
  }
  if (!element) return Fail("no element named " + words[2]);
  if (what == "rect" || what == "cursor" || what == "tooltip") return ExpectLook(words, element.Get());
  if (what == "shown" || what == "hidden") {
    // A hidden element can be checked because FindElement falls back to hidden windows; one that
    // does not exist at all fails even `expect hidden`.
    const bool shown = element->IsVisible() != 0;
    if (shown != (what == "shown")) return Fail(words[2] + " is " + (shown ? "shown" : "hidden"));
  } else if (what == "text") {
    std::u16string wanted;
    if (words.size() != 4 || !Unquote(words[3], &wanted)) return Fail("expect text takes a name and a quoted text");
    LPCWSTR text = nullptr;
    element->GetText(&text);
    // An element without text counts as showing an empty one, so `expect text NAME ""` holds for
    // it.
    const std::u16string got = text ? text : u"";
    if (got != wanted) return Fail(words[2] + " shows " + JsonString(got));
  } else if (what == "scroll") {
    long long wanted = 0;
    LONG got = 0;
    // As gives null for an element that is no list, and the test below reports that together with
    // a bad number.
    ComPtr<IGFFrame> frame = element.As<IGFFrame>();
    if (words.size() != 4 || !ParseNumber(words[3], 0, INT32_MAX, &wanted) || !frame) {
      return Fail("expect scroll takes a list's name and a number");
    }
    frame->GetScrollPos(&got);
    if (got != wanted) return Fail(words[2] + " is scrolled " + std::to_string(got));
  } else if (what == "state") {
    long long state = 0;
    // Elements that are no control fail here with the same message as a state outside 0 to 3.
    ComPtr<IGFControl> control = element.As<IGFControl>();
    if (words.size() != 4 || !ParseNumber(words[3], 0, 3, &state) || !control) {
      return Fail("expect state takes a button's name and a number from 0 to 3");
    }
    if (control->GetButtonState() != state) {
      return Fail(words[2] + " is in state " + std::to_string(control->GetButtonState()));
    }
  } else {
    // What is left is `children`. A new name added to kElementChecks without a branch of its own
    // would end up here.
    long long count = 0;
    if (words.size() != 4 || !ParseNumber(words[3], 0, INT32_MAX, &count)) {
      return Fail("expect children takes a name and a number");
    }
    if (element->GetChildCount() != count) {
      return Fail(words[2] + " has " + std::to_string(element->GetChildCount()) + " children");
    }
  }
  return true;
}

// The checks on how an element looks: its rectangle, its cursor and its tooltip. ExpectElement has
// already made sure that the element exists.
bool ScenarioRunner::ExpectLook(const std::vector<std::string>& words, IGFElement* element) {
  const std::string& what = words[1];
  if (what == "rect") {
    long long v[4] = {};
    // Seven words are `expect rect NAME L T R B`. The loop stops at the first word that is no
    // number, and negative coordinates are allowed.
    bool numbers = words.size() == 7;
    for (std::size_t i = 0; numbers && i < 4; ++i) numbers = ParseNumber(words[3 + i], INT32_MIN, INT32_MAX, &v[i]);
    if (!numbers) return Fail("expect rect takes a name and four numbers: left top right bottom");
    RECT got;
    element->GetScreenRect(&got);
    if (got.left != v[0] || got.top != v[1] || got.right != v[2] || got.bottom != v[3]) {
      return Fail(words[2] + " is at " + RectText(got));
    }
  } else if (what == "cursor") {
    if (words.size() != 4) return Fail("expect cursor takes a name and a cursor (hand, arrow)");
    // What the pointer shows over it: its own cursor, else the nearest
    // enclosing element's, else the arrow.
    std::string got;
    ComPtr<IGFElement> at(element);
    // Climbs until an element has a cursor or there is no parent left. For a label without one
    // inside a button with `hand`, the first turn finds nothing and moves up, and the second gives
    // `hand`.
    while (at && got.empty()) {
      const char* cursor = GFGetCursor(at.Get());
      got = cursor ? cursor : "";
      ComPtr<IGFElement> parent;
      at->GetParent(parent.Put());
      at = parent;
    }
    if (got.empty()) got = "arrow";
    if (got != words[3]) return Fail("the cursor over " + words[2] + " is " + got);
  } else {
    std::u16string wanted;
    if (words.size() != 4 || !Unquote(words[3], &wanted)) return Fail("expect tooltip takes a name and a quoted text");
    // No tooltip reads as an empty one, which is how `""` comes to mean that there is none.
    LPCWSTR tooltip = GFGetTooltip(element);
    const std::u16string got = tooltip ? tooltip : u"";
    if (got != wanted) return Fail(words[2] + "'s tooltip is " + JsonString(got));
  }
  return true;
}

// Serves move, press, release, click and wheel. It first works out a window and a screen point,
// then checks the number of words, and only then sends messages, so a malformed line moves
// nothing.
bool ScenarioRunner::Pointer(const std::vector<std::string>& words) {
  // VERB X Y [STEPS] at a screen point, or VERB NAME [DX DY] [STEPS] inside an
  // element (its centre without an offset).
  const std::string& verb = words[0];
  const bool wheel = verb == "wheel";
  long long x = 0, y = 0, steps = 0;
  ComPtr<IGFWin> window;
  // `next` becomes the index of the first word after the place, which lets the count of words be
  // checked in one way for both forms.
  std::size_t next = 1;
  // Two numbers are always taken as a screen point, even if an element bears the first one as its
  // name.
  if (words.size() >= 3 && ParseNumber(words[1], INT32_MIN, INT32_MAX, &x) &&
      ParseNumber(words[2], INT32_MIN, INT32_MAX, &y)) {
    next = 3;
    // Later windows overwrite earlier ones, so the loop does not stop at a match. The right and
    // bottom edges lie outside: a window from 0 to 360 holds x = 359 but not 360.
    for (const ComPtr<IGFWin>& w : Windows()) {  // the last made window over the point
      RECT r;
      if (w->IsVisible() && SUCCEEDED(w->GetScreenRect(&r)) && x >= r.left && x < r.right && y >= r.top &&
          y < r.bottom) {
        window = w;
      }
    }
    if (!window) return Fail("no window at " + words[1] + "," + words[2]);
  } else if (words.size() >= 2) {
    ComPtr<IGFElement> element = FindElement(words[1]);
    if (!element) return Fail("no element named " + words[1]);
    RECT r;
    element->GetScreenRect(&r);
    element->GetWindow(window.Put());
    if (!window) return Fail(words[1] + " is in no window");
    next = 2;
    long long dx = 0, dy = 0;
    // Wheel is kept out because the number after its name is the step count. For an element from
    // 100 to 180 across, a DX of 10 gives x = 110 and a DX of -5 gives 175; -1 is the last pixel
    // inside.
    if (words.size() >= 4 && !wheel && ParseNumber(words[2], INT32_MIN, INT32_MAX, &dx) &&
        ParseNumber(words[3], INT32_MIN, INT32_MAX, &dy)) {
      // A negative offset counts from the right or bottom edge.
      x = dx < 0 ? r.right + dx : r.left + dx;
      y = dy < 0 ? r.bottom + dy : r.top + dy;
      next = 4;
    } else {
      // The centre of the whole rectangle: 100 to 180 gives 140.
      x = (r.left + r.right) / 2;
      y = (r.top + r.bottom) / 2;
    }
  } else {
    return Usage();
  }
  if (wheel) {
    // Exactly one word must follow the place. In `wheel 10 20 3` the steps are word 3, in `wheel
    // List -2` they are word 2.
    if (words.size() != next + 1 || !ParseNumber(words[next], -1000, 1000, &steps)) {
      return Usage();
    }
  } else if (words.size() != next) {
    return Usage();
  }
  const LONG px = static_cast<LONG>(x), py = static_cast<LONG>(y);
  // All messages of one command share the window and the point. `steps` stays 0 except for wheel.
  auto send = [&](DWORD msg) { GFInjectPointer(window.Get(), msg, px, py, static_cast<LONG>(steps)); };
  if (verb == "move") {
    send(GFMSG_MOUSEMOVE);
  } else if (verb == "press") {
    // The pointer is moved there before the button goes down, so the element under it sees the
    // move first. Release sends only the button-up, which lets a script press in one place and
    // release in another.
    send(GFMSG_MOUSEMOVE);
    send(GFMSG_LBUTTONDOWN);
  } else if (verb == "release") {
    send(GFMSG_LBUTTONUP);
  } else if (verb == "click") {
    send(GFMSG_MOUSEMOVE);
    send(GFMSG_LBUTTONDOWN);
    send(GFMSG_LBUTTONUP);
  } else {
    send(GFMSG_MOUSEMOVE);
    send(GFMSG_WHEEL);
  }
  return true;
}

bool ScenarioRunner::Shot(const std::vector<std::string>& words) {
  // shot FILE.png [NAME]: the window of that name, else the first shown one.
  if (words.size() < 2 || words.size() > 3) return Usage();
  ComPtr<IGFWin> window;
  for (const ComPtr<IGFWin>& w : Windows()) {
    // A named window is taken even when hidden; without a name, the first shown one in creation
    // order is used.
    if (words.size() == 3 ? NameOf(w.Get()) == words[2] : w->IsVisible() != 0) {
      window = w;
      break;
    }
  }
  if (!window) return Fail("no window to take a picture of");
  if (FAILED(window->SaveSnapshot(words[1].c_str()))) return Fail("cannot write " + words[1]);
  std::fprintf(out_, "shot: %s\n", words[1].c_str());
  return true;
}

bool ScenarioRunner::Resize(const std::vector<std::string>& words) {
  long long width = 0, height = 0;
  // Both sizes must lie between 1 and 8192, so an empty or enormous element cannot be asked for.
  if (words.size() != 4 || !ParseNumber(words[2], 1, 8192, &width) || !ParseNumber(words[3], 1, 8192, &height)) {
    return Usage();
  }
  ComPtr<IGFElement> element = FindElement(words[1]);
  if (!element) return Fail("no element named " + words[1]);
  if (FAILED(element->SetSize(static_cast<LONG>(width), static_cast<LONG>(height)))) {
    return Fail("cannot resize " + words[1]);
  }
  return true;
}

bool ScenarioRunner::Tree(const std::vector<std::string>& words) {
  if (words.size() == 2) {
    // With a name, the tree starts at that element, at depth 0, even when it lies deep inside a
    // window.
    ComPtr<IGFElement> element = FindElement(words[1]);
    if (!element) return Fail("no element named " + words[1]);
    PrintTree(out_, element.Get(), 0);
    return true;
  }
  // Hidden windows are printed as well; the word after the rectangle tells them apart.
  for (const ComPtr<IGFWin>& window : Windows()) PrintTree(out_, window.Get(), 0);
  return true;
}

// Changes the simulated platform. Each form is recognised by its number of words, its keywords and
// its number ranges together, so a value out of range matches no form and ends in the usage
// message at the bottom.
bool ScenarioRunner::World(const std::vector<std::string>& words) {
  // world app ID installed|install-succeeds|held-back 0|1
  // world set online 0|1 | world set desktop-page N | world set roam-number KEY N
  // world roam APP FLAG 0|1
  if (!world_) return Fail("no platform world here");
  long long id = 0, value = 0;
  if (words.size() == 5 && words[1] == "app" && ParseNumber(words[2], 0, 0xFFFFFFFFll, &id) &&
      ParseNumber(words[4], 0, 1, &value)) {
    const auto app = static_cast<std::uint32_t>(id);
    bool done = false;
    if (words[3] == "installed") {
      done = world_->SetInstalled(app, value != 0);
    } else if (words[3] == "install-succeeds") {
      done = world_->SetInstallSucceeds(app, value != 0);
    } else if (words[3] == "held-back") {
      done = world_->SetDetailsHeldBack(app, value != 0);
    } else {
      return Fail("world app takes installed, install-succeeds or held-back");
    }
    // The world can refuse a well-formed change, which fails the line rather than being passed
    // over.
    return done ? true : Fail("the world did not take it (is app " + words[2] + " known?)");
  }
  if (words.size() >= 3 && words[1] == "friend" && ParseNumber(words[2], 1, 0xFFFFFFFFll, &id)) {
    // world friend ID [nickname="..."] [given="..."] [head=N] [key=N]
    ZelvoState::FriendInfo person = world_->Friend(static_cast<std::uint32_t>(id)).value_or(ZelvoState::FriendInfo{});
    // A known friend is read first and only the given keys are changed; an unknown one starts from
    // an empty FriendInfo. The id is set here since the empty one lacks it.
    person.id = static_cast<std::uint32_t>(id);
    for (std::size_t i = 3; i < words.size(); ++i) {
      // Split at the first equals sign, so a nickname may contain another. The friend is stored
      // only after every pair was accepted, so a bad pair changes nothing.
      const std::size_t equals = words[i].find('=');
      if (equals == std::string::npos) return Fail("world friend takes key=value pairs");
      const std::string key = words[i].substr(0, equals), text = words[i].substr(equals + 1);
      std::u16string quoted;
      if (key == "nickname" || key == "given") {
        if (!Unquote(text, &quoted)) return Fail(key + " takes a quoted text");
        (key == "nickname" ? person.nickname : person.givenName) = Util::Convert::Utf16ToUtf8(quoted);
      } else if ((key == "head" && ParseNumber(text, 0, 0xFFFF, &value)) ||
                 (key == "key" && ParseNumber(text, 0, 0xFFFFFFFFll, &value))) {
        if (key == "head") person.headPicture = static_cast<std::uint16_t>(value);
        if (key == "key") person.key = static_cast<std::uint32_t>(value);
      } else {
        return Fail("world friend takes nickname, given, head and key");
      }
    }
    return world_->PutFriend(person) ? true : Fail("the world did not take the friend");
  }
  // FLAG is the number of the flag, not its value; the value is the last word, 0 or 1.
  long long flag = 0;
  if (words.size() == 5 && words[1] == "roam" && ParseNumber(words[2], 0, 0xFFFFFFFFll, &id) &&
      ParseNumber(words[3], 0, 0xFFFFFFFFll, &flag) && ParseNumber(words[4], 0, 1, &value)) {
    // The host's world responder tells the app on a later turn.
    return world_->SetRoamBoolean(static_cast<std::uint32_t>(id), static_cast<std::uint32_t>(flag), value != 0)
               ? true
               : Fail("the world did not take it");
  }
  // Has five words, so it cannot be mistaken for the four-word settings below.
  if (words.size() == 5 && words[1] == "set" && words[2] == "roam-number" &&
      ParseNumber(words[3], 0, 0xFFFFFFFFll, &id) && ParseNumber(words[4], 0, 0xFFFFFFFFll, &value)) {
    return world_->SetRoamNumber(static_cast<std::uint32_t>(id), static_cast<std::uint32_t>(value))
               ? true
               : Fail("the world did not take it");
  }
  if (words.size() == 4 && words[1] == "set" && ParseNumber(words[3], 0, 0xFFFFFFFFll, &value)) {
    // Any number other than 0 counts as online.
    if (words[2] == "online") return world_->SetOnline(value != 0) ? true : Fail("the world did not take it");
    if (words[2] == "desktop-page") {
      // The old page is read before the change because the event carries both: from page 1, `world
      // set desktop-page 2` sends (1, 2, false). The event goes out only once the world has taken
      // the page.
      const std::uint32_t old = world_->DesktopPage(), page = static_cast<std::uint32_t>(value);
      if (!world_->SetDesktopPage(page)) return Fail("the world did not take it");
      host_.SendEvent(u"DesktopChange", {PacketField::U32(old), PacketField::U32(page), PacketField::Bool(false)});
      return true;
    }
  }
  long long width = 0, height = 0;
  if (words.size() == 5 && words[1] == "set" && words[2] == "screen" && ParseNumber(words[3], 1, INT32_MAX, &width) &&
      ParseNumber(words[4], 1, INT32_MAX, &height)) {
    return world_->SetScreenSize(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height))
               ? true
               : Fail("the world did not take it");
  }
  return Usage();
}

// Turns the line into a pushctl command, so the store is changed by another process, as it would
// be from outside. `store system title="Hi"` becomes `<root>/bin/pushctl --root <root> post system
// --title Hi`.
bool ScenarioRunner::Store(const std::vector<std::string>& words) {
  // store [clear|read|delete] KIND key=value... [flag]: pushctl VERB KIND
  // --key value ..., on this root; without a verb, post.
  const bool named = words.size() >= 2 && (words[1] == "clear" || words[1] == "read" || words[1] == "delete");
  // KIND is word 2 after a verb and word 1 without, where the command is `post`. The pairs follow
  // it in both cases.
  const std::size_t kind = named ? 2 : 1;
  // Clear takes only a kind, so any pair after it is refused instead of being ignored.
  if (words.size() <= kind || (named && words[1] == "clear" && words.size() != 3)) return Usage();
  if (root_.empty()) return Fail("no platform root here");
  std::vector<std::string> arguments = {root_ + "/bin/pushctl", "--root", root_, named ? words[1] : "post",
                                        words[kind]};
  for (std::size_t i = kind + 1; i < words.size(); ++i) {
    const std::size_t equals = words[i].find('=');
    if (equals == std::string::npos) {
      arguments.push_back("--" + words[i]);  // a flag such as read
      continue;
    }
    arguments.push_back("--" + words[i].substr(0, equals));
    // Everything after the first equals sign is the value, and it may be empty.
    std::string value = words[i].substr(equals + 1);
    // No shell stands between here and pushctl to take quotes off, so that is done here; spaces
    // inside the text stay within one argument. The empty check comes first because front() needs
    // a character.
    if (!value.empty() && value.front() == '"') {
      std::u16string text;
      if (!Unquote(value, &text)) return Fail("bad quoted value: " + value);
      value = Util::Convert::Utf16ToUtf8(text);
    }
    arguments.push_back(value);
  }
  return RunPushctl(std::move(arguments));
}

// The number form and the name form of KIND end as one number for pushctl. All words are checked
// here, so a bad line never starts the program.
bool ScenarioRunner::Push(const std::vector<std::string>& words) {
  // push KIND EVENTS APP SHAREKIND THIRD MSGID: a notice straight to the app's
  // store callback, with no change in the store behind it. KIND is a number or
  // kinds joined by '+' (dynamic+share), as a store may name several at once.
  static const std::pair<const char*, DWORD> kKinds[] = {
      {"dynamic", ToNumber(PushKindBit::Dynamic)},           {"share", ToNumber(PushKindBit::Share)},
      {"system", ToNumber(PushKindBit::System)},             {"dynamic-also", ToNumber(PushKindBit::DynamicAlso)},
      {"myshare", ToNumber(PushKindBit::MyShare)}};
  if (words.size() != 7) return Usage();
  long long kind = 0;
  // A number must lie between 1 and all kinds together; anything else is tried as names.
  if (!ParseNumber(words[1], 1, kAllPushKinds, &kind)) {
    std::stringstream names(words[1]);
    for (std::string name; std::getline(names, name, '+');) {
      auto known = std::find_if(std::begin(kKinds), std::end(kKinds), [&](auto& k) { return name == k.first; });
      if (known == std::end(kKinds)) return Usage();
      // The bits are joined with OR, so `dynamic+share` gives 1 | 2 = 3 and naming a kind twice
      // changes nothing.
      kind |= known->second;
    }
  }
  // The five words after KIND are only checked to be 32-bit numbers; the words themselves are
  // passed on below as written.
  for (std::size_t i = 2; i < words.size(); ++i) {
    long long number = 0;
    if (!ParseNumber(words[i], 0, 0xFFFFFFFFll, &number)) return Usage();
  }
  if (root_.empty()) return Fail("no platform root here");
  std::vector<std::string> arguments = {root_ + "/bin/pushctl", "--root", root_, "notify", std::to_string(kind)};
  arguments.insert(arguments.end(), words.begin() + 2, words.end());
  return RunPushctl(std::move(arguments));
}

// Runs pushctl to its end and lets its notice reach the app. The strings come in by value, because
// argv points into them and they must stay unchanged until the child is started.
bool ScenarioRunner::RunPushctl(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  // The argument array has to end with a null pointer.
  argv.push_back(nullptr);
  std::fflush(out_);  // the transcript before what pushctl prints
  pid_t child = 0;
  // Argument 0 is used as the path as it stands, with no search through PATH. The child inherits
  // the open files, so its output lands beside the transcript.
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return Fail("cannot run pushctl");
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed by a signal fails the line just like one with a non-zero exit code.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Fail("pushctl refused it");
  // The store's notice reaches the app on the loop: give it its turns.
  KVRunLoop& loop = KVRunLoop::Instance();
  for (int turn = 0; turn < 20; ++turn) loop.RunOnce(10);
  return true;
}

// Sends one key press to a window. The focus decides which element in it gets the key, so with a
// NAME the focus is moved there first.
bool ScenarioRunner::Key(const std::vector<std::string>& words) {
  // key [NAME] KEY
  if (words.size() != 2 && words.size() != 3) return Usage();
  DWORD key = 0, mods = 0;
  // Parsed before the focus is touched, so an unknown key leaves the focus where it was.
  if (!ParseKey(words.back(), &key, &mods)) return Fail("unknown key " + words.back());
  ComPtr<IGFWin> window;
  if (words.size() == 3) {
    ComPtr<IGFElement> element = FindElement(words[1]);
    if (!element) return Fail("no element named " + words[1]);
    if (FAILED(GFSetFocus(element.Get()))) return Fail(words[1] + " takes no focus");
    element->GetWindow(window.Put());
  } else {
    for (const ComPtr<IGFWin>& w : Windows())  // the last made shown window
      if (w->IsVisible()) window = w;
  }
  if (!window) return Fail("no window for the key");
  GFInjectKey(window.Get(), key, mods);
  return true;
}

// Works out the whole path first, then sends a move, a press, four moves and a release, all to the
// window the element is in, even where the path leaves it.
bool ScenarioRunner::Drag(const std::vector<std::string>& words) {
  // drag NAME [X Y] DX DY
  if (words.size() != 4 && words.size() != 6) return Usage();
  ComPtr<IGFElement> element = FindElement(words[1]);
  if (!element) return Fail("no element named " + words[1]);
  // Holds DX DY for four words, or X Y DX DY for six; unused places stay 0.
  long long v[4] = {};
  for (std::size_t i = 2; i < words.size(); ++i)
    if (!ParseNumber(words[i], INT32_MIN, INT32_MAX, &v[i - 2])) return Usage();
  RECT r;
  element->GetScreenRect(&r);
  ComPtr<IGFWin> window;
  element->GetWindow(window.Put());
  if (!window) return Fail(words[1] + " is in no window");
  const bool at = words.size() == 6;
  // X and Y count from the left and top edge only. Unlike in `move`, a negative one lies outside
  // the element.
  const LONG x = at ? r.left + static_cast<LONG>(v[0]) : (r.left + r.right) / 2;
  const LONG y = at ? r.top + static_cast<LONG>(v[1]) : (r.top + r.bottom) / 2;
  // In `drag NAME 10 5 40 0` the distance is v[2] and v[3], so 40 and 0; in `drag NAME 40 0` it is
  // v[0] and v[1].
  const LONG dx = static_cast<LONG>(v[at ? 2 : 0]), dy = static_cast<LONG>(v[at ? 3 : 1]);
  GFInjectPointer(window.Get(), GFMSG_MOUSEMOVE, x, y, 0);
  GFInjectPointer(window.Get(), GFMSG_LBUTTONDOWN, x, y, 0);
  constexpr int kSteps = 4;
  // Multiplying before dividing makes the last step land exactly on the end: a DX of 30 gives 7,
  // 15, 22 and 30. The release then comes at the point of the last move.
  for (int i = 1; i <= kSteps; ++i)
    GFInjectPointer(window.Get(), GFMSG_MOUSEMOVE, x + dx * i / kSteps, y + dy * i / kSteps, 0);
  GFInjectPointer(window.Get(), GFMSG_LBUTTONUP, x + dx, y + dy, 0);
  return true;
}
