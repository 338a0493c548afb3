#include "PushctlCommand.h"

#include <charconv>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <ostream>
#include <set>

#include "DemoSeed.h"
#include "StoreBackup.h"

namespace Pushctl {

namespace {

using PushRelay::GroupBox;
using PushRelay::PostOutcome;
using PushRelay::PushRelayStore;

struct ParseError {
  std::string message;
};

std::optional<MsgKind> KindFromName(std::string_view name) {
  if (name == "system") return MsgKind::System;
  if (name == "dynamic") return MsgKind::Dynamic;
  if (name == "share") return MsgKind::Share;
  if (name == "myshare") return MsgKind::MyShare;
  return std::nullopt;
}

std::string_view KindName(MsgKind kind) {
  switch (kind) {
    case MsgKind::System:
      return "system";
    case MsgKind::Dynamic:
      return "dynamic";
    case MsgKind::Share:
      return "share";
    case MsgKind::MyShare:
      return "myshare";
  }
  return "?";
}

MsgKind ParseKind(std::string_view verb, const std::vector<std::string>& words, size_t at) {
  if (at >= words.size())
    throw ParseError{std::string(verb) + " needs a kind: system, dynamic, share or myshare"};
  std::optional<MsgKind> kind = KindFromName(words[at]);
  if (!kind) throw ParseError{"unknown kind '" + words[at] + "' (system, dynamic, share or myshare)"};
  return *kind;
}

DWORD ParseNumber(std::string_view option, std::string_view text) {
  DWORD value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    throw ParseError{std::string(option) + " needs a number from 0 to 4294967295, not '" + std::string(text) +
                     "'"};
  return value;
}

// The options after a verb: "--name value" and bare "--flag"s, each allowed once,
// each known to the verb.
class Options {
 public:
  Options(const std::vector<std::string>& words, size_t from, std::set<std::string> valued,
          std::set<std::string> flags) {
    for (size_t i = from; i < words.size(); ++i) {
      const std::string& word = words[i];
      if (!word.starts_with("--")) throw ParseError{"unexpected argument '" + word + "'"};
      if (values_.count(word) || flags_.count(word)) throw ParseError{word + " is given twice"};
      if (flags.count(word)) {
        flags_.insert(word);
      } else if (valued.count(word)) {
        if (i + 1 >= words.size()) throw ParseError{word + " needs a value"};
        values_[word] = words[++i];
      } else {
        throw ParseError{"unknown option " + word};
      }
    }
  }

  bool Flag(const std::string& name) const { return flags_.count(name) > 0; }
  bool Has(const std::string& name) const { return values_.count(name) > 0; }
  std::string Text(const std::string& name, std::string fallback = {}) const {
    auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
  }
  std::string RequiredText(const std::string& name) const {
    if (!Has(name)) throw ParseError{name + " is required"};
    return Text(name);
  }
  std::optional<DWORD> Number(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return ParseNumber(name, it->second);
  }
  DWORD Number(const std::string& name, DWORD fallback) const { return Number(name).value_or(fallback); }
  DWORD RequiredNumber(const std::string& name) const {
    if (!Has(name)) throw ParseError{name + " is required"};
    return *Number(name);
  }
  DWORD RangedNumber(const std::string& name, DWORD fallback, DWORD low, DWORD high) const {
    DWORD value = Number(name, fallback);
    if (value < low || value > high)
      throw ParseError{name + " must be from " + std::to_string(low) + " to " + std::to_string(high)};
    return value;
  }

 private:
  std::map<std::string, std::string> values_;
  std::set<std::string> flags_;
};

PostCommand ParsePost(const std::vector<std::string>& words, size_t at) {
  PostCommand post;
  post.kind = ParseKind("post", words, at);
  switch (post.kind) {
    case MsgKind::System: {
      Options o(
          words, at + 1,
          {"--title", "--body", "--picture", "--link", "--app", "--param", "--subkind", "--action", "--time"},
          {"--read"});
      auto& s = post.system;
      s.title = o.Text("--title");
      s.body = o.Text("--body");
      if (s.title.empty() && s.body.empty()) throw ParseError{"a system message needs --title or --body"};
      s.pictureUrl = o.Text("--picture");
      s.linkUrl = o.Text("--link");
      s.appId = o.Number("--app", 0);
      s.launchParam = o.Text("--param");
      s.subKind = o.RangedNumber("--subkind", 1, 1, 3);
      s.actionKind = o.RangedNumber("--action", 1, 1, 3);
      if (s.subKind >= 2 && s.appId == 0) throw ParseError{"--subkind 2 and 3 speak of an app: give --app"};
      if (s.subKind == 3 && s.pictureUrl.empty())
        throw ParseError{"--subkind 3 shows a picture: give --picture"};
      s.time = o.Number("--time", 0);
      s.unread = !o.Flag("--read");
      break;
    }
    case MsgKind::Dynamic: {
      Options o(words, at + 1, {"--app", "--text", "--title", "--param", "--time"}, {"--read"});
      auto& d = post.dynamic;
      d.appId = o.RequiredNumber("--app");
      d.text = o.RequiredText("--text");
      d.title = o.Text("--title");
      d.pushParam = o.Text("--param");
      d.time = o.Number("--time", 0);
      d.unread = !o.Flag("--read");
      break;
    }
    case MsgKind::Share:
    case MsgKind::MyShare: {
      bool mine = post.kind == MsgKind::MyShare;
      std::set<std::string> flags;
      if (!mine) flags.insert("--read");
      Options o(words, at + 1,
                {"--app", "--friend", "--share-kind", "--words", "--param", "--picture", "--app-name",
                 "--desc", "--time"},
                flags);
      auto& s = post.share;
      s.mine = mine;
      s.appId = o.RequiredNumber("--app");
      s.friendId = o.RequiredNumber("--friend");
      s.shareKind = o.RangedNumber("--share-kind", 1, 1, 2);
      s.words = o.Text("--words");
      s.shareParam = o.Text("--param");
      s.pictureUrl = o.Text("--picture");
      s.appName = o.Text("--app-name");
      s.description = o.Text("--desc");
      s.time = o.Number("--time", 0);
      s.unread = !mine && !o.Flag("--read");
      break;
    }
  }
  return post;
}

ReadCommand ParseRead(const std::vector<std::string>& words, size_t at) {
  ReadCommand read;
  read.kind = ParseKind("read", words, at);
  switch (read.kind) {
    case MsgKind::System: {
      Options o(words, at + 1, {"--id"}, {"--unread"});
      read.id = o.Number("--id");
      read.read = !o.Flag("--unread");
      break;
    }
    case MsgKind::Dynamic: {
      Options o(words, at + 1, {"--app"}, {"--unread"});
      read.appId = o.Number("--app");
      read.read = !o.Flag("--unread");
      break;
    }
    case MsgKind::Share: {
      Options o(words, at + 1, {"--app", "--share-kind", "--time"}, {"--unread"});
      read.appId = o.Number("--app");
      if (!read.appId && (o.Has("--share-kind") || o.Has("--time")))
        throw ParseError{"--share-kind and --time need --app"};
      if (o.Has("--share-kind")) read.shareKind = o.RangedNumber("--share-kind", 1, 1, 2);
      read.time = o.Number("--time", 0);
      read.read = !o.Flag("--unread");
      break;
    }
    case MsgKind::MyShare:
      throw ParseError{"my shares have no read state"};
  }
  if (!read.read && !read.id && !read.appId) throw ParseError{"--unread needs a message: give --id or --app"};
  return read;
}

DeleteCommand ParseDelete(const std::vector<std::string>& words, size_t at) {
  DeleteCommand del;
  del.kind = ParseKind("delete", words, at);
  if (del.kind == MsgKind::System) {
    Options o(words, at + 1, {"--id", "--time"}, {});
    del.id = o.RequiredNumber("--id");
    del.time = o.RequiredNumber("--time");
  } else if (del.kind == MsgKind::Dynamic) {
    Options o(words, at + 1, {"--app", "--time"}, {});
    del.appId = o.RequiredNumber("--app");
    del.time = o.Number("--time", 0);
  } else {
    Options o(words, at + 1, {"--app", "--time"}, {});
    del.appId = o.RequiredNumber("--app");
    del.time = o.RequiredNumber("--time");
    if (del.time == 0) throw ParseError{"--time names the group by one of its items' times; 0 names none"};
  }
  return del;
}

// export, import and vacuum; nothing for another verb.
std::optional<Verb> ParseBackupVerb(const std::vector<std::string>& words, size_t at) {
  const std::string& verb = words[at];
  if (verb == "export") {
    Options o(words, at + 1, {}, {"--json"});
    return ExportCommand{o.Flag("--json")};
  }
  if (verb == "import") {
    ImportCommand import;
    size_t options = at + 1;
    if (options < words.size() && !words[options].starts_with("--")) import.file = words[options++];
    Options o(words, options, {}, {});
    return import;
  }
  if (verb == "vacuum") {
    Options o(words, at + 1, {}, {});
    return VacuumCommand{};
  }
  return std::nullopt;
}

Verb ParseVerb(const std::vector<std::string>& words, size_t at) {
  if (at >= words.size())
    throw ParseError{"no verb given (post, list, counts, read, delete, clear, shield, seed-demo)"};
  const std::string& verb = words[at];
  if (std::optional<Verb> backup = ParseBackupVerb(words, at)) return *backup;
  if (verb == "post") return ParsePost(words, at + 1);
  if (verb == "list") {
    ListCommand list;
    list.kind = ParseKind("list", words, at + 1);
    Options o(words, at + 2, {"--limit", "--items"}, {"--unread"});
    list.unreadOnly = o.Flag("--unread");
    list.limit = o.Number("--limit", 0);
    list.itemLimit = o.Number("--items", 0);
    if (list.kind == MsgKind::System && o.Has("--items")) throw ParseError{"system messages have no items"};
    if (list.kind == MsgKind::MyShare && list.unreadOnly) throw ParseError{"my shares have no read state"};
    return list;
  }
  if (verb == "counts") {
    Options o(words, at + 1, {}, {"--json"});
    return CountsCommand{o.Flag("--json")};
  }
  if (verb == "watch") return WatchCommand{Options(words, at + 1, {}, {"--json"}).Flag("--json")};
  if (verb == "read") return ParseRead(words, at + 1);
  if (verb == "delete") return ParseDelete(words, at + 1);
  if (verb == "clear") {
    ClearCommand clear{ParseKind("clear", words, at + 1)};
    Options o(words, at + 2, {}, {});
    return clear;
  }
  if (verb == "shield") {
    if (at + 1 >= words.size()) throw ParseError{"shield needs an app id"};
    ShieldCommand shield{ParseNumber("shield", words[at + 1])};
    Options o(words, at + 2, {}, {"--off"});
    shield.shield = !o.Flag("--off");
    return shield;
  }
  if (verb == "seed-demo") {
    Options o(words, at + 1, {"--now", "--web-port"}, {});
    return SeedDemoCommand{o.Number("--now", 0),
                           static_cast<unsigned>(o.RangedNumber("--web-port", DemoWorld::kWebPort, 1, 65535))};
  }
  if (verb == "notify") {
    if (words.size() != at + 7) throw ParseError{"notify needs KIND EVENTS APP SHAREKIND THIRD MSGID"};
    NotifyCommand notify;
    DWORD* fields[] = {&notify.command.kind,      &notify.command.events,   &notify.command.appId,
                       &notify.command.shareKind, &notify.command.thirdKey, &notify.command.msgId};
    for (int i = 0; i < 6; ++i) *fields[i] = ParseNumber("notify", words[at + 1 + i]);
    // A store may name several kinds in one command (3: dynamic and share).
    const DWORD kind = notify.command.kind;
    if (kind == 0 || kind > 31) throw ParseError{"notify: KIND is 1, 2, 4, 8, 16 or a sum of them"};
    return notify;
  }
  throw ParseError{"unknown verb '" + verb + "'"};
}

// ---- running ----

// Text as one line: line breaks and tabs shown escaped, so each record stays on
// its line.
std::string OneLine(std::string_view text) {
  std::string line;
  for (char c : text) {
    if (c == '\n')
      line += "\\n";
    else if (c == '\r')
      line += "\\r";
    else if (c == '\t')
      line += "\\t";
    else if (c == '\\')
      line += "\\\\";
    else
      line.push_back(c);
  }
  return line;
}

// ---- failures the store reports ----

// ": <why>" when the store said why its last call failed, else nothing.
std::string Cause(const PushRelayStore& store) {
  return store.LastFailure().empty() ? std::string() : ": " + store.LastFailure();
}

// A store call that answers "nothing to do" and "failed" alike (reads, clears,
// lists, counts) failed when the store noted a reason.
int ReportStoreFailure(const PushRelayStore& store, std::string_view what, std::ostream& err) {
  if (store.LastFailure().empty()) return kOk;
  err << "pushctl: " << what << Cause(store) << "\n";
  return kNotDone;
}

void ListSystem(PushRelayStore& store, const ListCommand& list, std::ostream& out) {
  SystemMsgRecord* records = nullptr;
  DWORD count = store.SystemList(list.limit, list.unreadOnly, &records);
  for (DWORD i = 0; i < count; ++i) {
    const SystemMsgRecord& r = records[i];
    out << "system id=" << r.msgId << " time=" << r.time << (r.unread ? " unread" : " read")
        << " subkind=" << r.subKind << " action=" << r.actionKind << " app=" << r.appId
        << " title=" << OneLine(r.title) << "\tbody=" << OneLine(r.body)
        << "\tpicture=" << OneLine(r.pictureUrl) << "\tlink=" << OneLine(r.linkUrl)
        << "\tparam=" << OneLine(r.launchParam) << "\n";
  }
  store.FreeSystemList(records);
}

void ListGroups(PushRelayStore& store, const ListCommand& list, std::ostream& out) {
  GroupBox box = list.kind == MsgKind::Dynamic ? GroupBox::Dynamic
                 : list.kind == MsgKind::Share ? GroupBox::Share
                                               : GroupBox::MyShare;
  MsgGroupRecord* groups = nullptr;
  DWORD count = store.GroupList(
      {.box = box, .groupLimit = list.limit, .itemLimit = list.itemLimit, .unreadOnly = list.unreadOnly},
      &groups);
  for (DWORD g = 0; g < count; ++g) {
    const MsgGroupRecord& group = groups[g];
    if (box == GroupBox::Dynamic) {
      out << "dynamic app=" << DynamicGroupAppId(group) << " unread=" << DynamicGroupUnreadCount(group)
          << " items=" << group.itemCount << "\n";
      for (DWORD i = 0; i < group.itemCount; ++i) {
        const DynamicItemRecord& item = DynamicItems(group)[i];
        out << "  time=" << item.time << (item.state ? " unread" : " read") << " text=" << OneLine(item.text)
            << "\tparam=" << OneLine(item.pushParam) << "\n";
      }
      continue;
    }
    out << KindName(list.kind) << " app=" << ShareGroupAppId(group)
        << " share-kind=" << ShareGroupShareKind(group) << " items=" << group.itemCount << "\n";
    for (DWORD i = 0; i < group.itemCount; ++i) {
      auto print = [&](const auto& item, std::string_view state) {
        out << "  time=" << item.time << state << " friend=" << item.friendId
            << " words=" << OneLine(item.words) << "\tparam=" << OneLine(item.shareParam);
        if (ShareGroupShareKind(group) == 2)
          out << "\tpicture=" << OneLine(item.pictureUrl) << "\tapp-name=" << OneLine(item.appName)
              << "\tdesc=" << OneLine(item.description);
        out << "\n";
      };
      if (box == GroupBox::Share) {
        const ShareItemRecord& item = ShareItems(group)[i];
        print(item, item.unread ? " unread" : " read");
      } else {
        print(MyShareItems(group)[i], "");
      }
    }
  }
  store.FreeGroupList(box, groups);
}

}  // namespace

bool PrintCounts(PushRelayStore& store, bool json, std::ostream& out) {
  struct Row {
    MsgKind kind;
    DWORD messages;
    DWORD unread;
  };
  // Every count first: a store failure prints nothing rather than wrong numbers.
  std::vector<Row> rows;
  for (MsgKind kind : {MsgKind::Dynamic, MsgKind::Share, MsgKind::System, MsgKind::MyShare}) {
    rows.push_back({kind, store.MessageCount(kind), 0});
    if (!store.LastFailure().empty()) return false;
    rows.back().unread = store.UnreadCount(kind);
    if (!store.LastFailure().empty()) return false;
  }
  DWORD all = store.AllUnreadCount();
  if (!store.LastFailure().empty()) return false;
  if (json) {
    out << "{\"unread\":" << all;
    for (const Row& row : rows) {
      out << ",\"" << KindName(row.kind) << "\":{\"messages\":" << row.messages;
      if (row.kind != MsgKind::MyShare) out << ",\"unread\":" << row.unread;
      out << "}";
    }
    out << "}\n";
    return true;
  }
  for (const Row& row : rows) {
    out << KindName(row.kind) << ": " << row.messages << " messages";
    if (row.kind != MsgKind::MyShare) out << ", " << row.unread << " unread";
    out << "\n";
  }
  out << "unread in all: " << all << "\n";
  return true;
}

namespace {

int Post(PushRelayStore& store, const PostCommand& post, std::ostream& out, std::ostream& err) {
  if (post.kind == MsgKind::System) {
    std::optional<DWORD> id = store.PostSystem(post.system);
    if (!id) {
      err << "pushctl: the system message was not stored" << Cause(store) << "\n";
      return kNotDone;
    }
    out << "posted system message " << *id << "\n";
    return kOk;
  }
  PostOutcome outcome =
      post.kind == MsgKind::Dynamic ? store.PostDynamic(post.dynamic) : store.PostShare(post.share);
  if (outcome == PostOutcome::Shielded) {
    err << "pushctl: app " << post.dynamic.appId << " is shielded; its dynamic messages are refused\n";
    return kNotDone;
  }
  if (outcome != PostOutcome::Posted) {
    err << "pushctl: the message was not stored" << Cause(store) << "\n";
    return kNotDone;
  }
  out << "posted " << KindName(post.kind) << " message\n";
  return kOk;
}

// Whether the message a read names is there (marking a message already in the
// asked state changes nothing, so the mark itself cannot tell).
bool Names(PushRelayStore& store, const ReadCommand& read) {
  if (read.kind == MsgKind::System && read.id) {
    SystemMsgRecord* records = nullptr;
    const DWORD count = store.SystemList(0, false, &records);
    bool found = false;
    for (DWORD i = 0; i < count && !found; ++i) found = records[i].msgId == *read.id;
    store.FreeSystemList(records);
    return found;
  }
  if (read.kind == MsgKind::System || !read.appId) return true;  // the whole kind
  const GroupBox box = read.kind == MsgKind::Dynamic ? GroupBox::Dynamic : GroupBox::Share;
  MsgGroupRecord* groups = nullptr;
  const DWORD count = store.GroupList({.box = box, .appId = read.appId, .shareKind = read.shareKind}, &groups);
  bool found = false;
  for (DWORD g = 0; g < count && !found; ++g) {
    if (box == GroupBox::Dynamic || read.time == 0) {
      found = groups[g].itemCount > 0;
      continue;
    }
    for (DWORD i = 0; i < groups[g].itemCount && !found; ++i) found = ShareItems(groups[g])[i].time == read.time;
  }
  store.FreeGroupList(box, groups);
  return found;
}

// The one line and exit code of every verb that names a message not there.
int NoSuchMessage(MsgKind kind, std::ostream& err) {
  err << "pushctl: no such " << KindName(kind) << " message\n";
  return kNotDone;
}

int Read(PushRelayStore& store, const ReadCommand& read, std::ostream& err) {
  if (!Names(store, read)) {
    if (!store.LastFailure().empty()) return ReportStoreFailure(store, "the messages could not be read", err);
    return NoSuchMessage(read.kind, err);
  }
  if (read.kind == MsgKind::System && read.id)
    store.MarkSystemRead(*read.id, read.read);
  else if (read.kind == MsgKind::Dynamic && read.appId)
    store.MarkDynamicRead(*read.appId, read.read, true);
  else if (read.kind == MsgKind::Share && read.appId) {
    for (DWORD shareKind : {1u, 2u})
      if (!read.shareKind || *read.shareKind == shareKind)
        store.MarkShareRead(*read.appId, shareKind, read.read, read.time);
  } else
    store.MarkKindRead(read.kind);
  return ReportStoreFailure(store, "the read state was not stored", err);
}

int Delete(PushRelayStore& store, const DeleteCommand& del, std::ostream& out, std::ostream& err) {
  bool deleted = false;
  switch (del.kind) {
    case MsgKind::System:
      deleted = store.DeleteSystem(del.id, del.time);
      break;
    case MsgKind::Dynamic:
      deleted = store.DeleteDynamic(del.appId, del.time);
      break;
    case MsgKind::Share:
      deleted = store.DeleteShareGroup(GroupBox::Share, del.appId, del.time);
      break;
    case MsgKind::MyShare:
      deleted = store.DeleteShareGroup(GroupBox::MyShare, del.appId, del.time);
      break;
  }
  if (!deleted) return NoSuchMessage(del.kind, err);
  out << "deleted\n";
  return kOk;
}

int Export(PushRelayStore& store, const ExportCommand& command, std::ostream& out, std::ostream& err) {
  std::string error;
  auto format = command.json ? PushRelay::StoreBackup::Format::Json : PushRelay::StoreBackup::Format::Text;
  if (!PushRelay::StoreBackup::Export(store, format, out, &error)) {
    err << "pushctl: the export is not whole: " << (error.empty() ? "the output could not be written" : error)
        << "\n";
    return kNotDone;
  }
  return kOk;
}

int Import(PushRelayStore& store, const ImportCommand& command, std::ostream& out, std::ostream& err) {
  std::ifstream file;
  if (command.file) {
    file.open(*command.file, std::ios::binary);
    if (!file) {
      err << "pushctl: cannot read " << command.file->string() << "\n";
      return kNotDone;
    }
  }
  PushRelay::StoreBackup::ImportResult result =
      PushRelay::StoreBackup::Import(store, command.file ? file : std::cin);
  if (!result.ok) {
    err << "pushctl: nothing imported: " << result.error << "\n";
    return kNotDone;
  }
  out << "imported " << result.records << " records\n";
  return kOk;
}

int Vacuum(PushRelayStore& store, std::ostream& out, std::ostream& err) {
  PushRelay::StoreBackup::VacuumResult result = PushRelay::StoreBackup::Vacuum(store);
  if (!result.ok) {
    err << "pushctl: the store was not vacuumed: " << result.error << "\n";
    return kNotDone;
  }
  out << "vacuumed: " << result.bytesBefore << " bytes before, " << result.bytesAfter << " after\n";
  return kOk;
}

}  // namespace

std::variant<Command, std::string> Parse(const std::vector<std::string>& args) {
  try {
    Command command;
    size_t at = 0;
    if (at < args.size() && args[at] == "--root") {
      if (at + 1 >= args.size() || args[at + 1].empty()) throw ParseError{"--root needs a folder"};
      command.root = args[at + 1];
      at += 2;
    }
    command.verb = ParseVerb(args, at);
    return command;
  } catch (const ParseError& error) {
    return error.message;
  }
}

namespace {

// Each verb's help: its forms and every field they take.
struct VerbHelp {
  const char* verb;
  const char* text;
};

constexpr VerbHelp kHelp[] = {
    {"post",
     "  post system --title T [--body B] [--picture URL] [--link URL] [--app ID] [--param P]\n"
     "              [--subkind 1|2|3] [--action 1|2|3] [--time SECONDS] [--read]\n"
     "  post dynamic --app ID --text T [--title T] [--param P] [--time SECONDS] [--read]\n"
     "  post share --app ID --friend NUMBER [--share-kind 1|2] [--words W] [--param P]\n"
     "             [--picture URL] [--app-name NAME] [--desc D] [--time SECONDS] [--read]\n"
     "  post myshare (as share, without --read)\n"},
    {"list", "  list system|dynamic|share|myshare [--unread] [--limit N] [--items N]\n"},
    {"counts", "  counts [--json]\n"},
    {"watch", "  watch [--json]   (the counts again after every change, until interrupted)\n"},
    {"read",
     "  read system [--id ID] | dynamic [--app ID] | share [--app ID [--share-kind K] [--time T]] [--unread]\n"
     "       (without --id or --app: the whole kind; a message not there: \"no such ... message\", exit 1)\n"},
    {"delete",
     "  delete system --id ID --time T | dynamic --app ID [--time T] | share|myshare --app ID --time T\n"
     "       (a message not there: \"no such ... message\", exit 1)\n"},
    {"clear", "  clear system|dynamic|share|myshare\n"},
    {"shield", "  shield APP [--off]\n"},
    {"seed-demo", "  seed-demo [--now SECONDS] [--web-port PORT]   (PORT: the demo web program's, 47110)\n"},
    {"notify",
     "  notify KIND EVENTS APP SHAREKIND THIRD MSGID   (a notice with no change, to every listener)\n"
     "       KIND: 1 dynamic, 2 share, 4 system, 8 dynamic (also), 16 my share, or a sum of them; EVENTS: the\n"
     "       event bits (1 new, 2 removed, 4 unread changed, 8 shield changed); APP: the app id; SHAREKIND:\n"
     "       1 or 2 for shares; THIRD: a time or friend; MSGID: a message id\n"},
    {"export", "  export [--json]   (every message, one record a line, to standard output)\n"},
    {"import", "  import [FILE]     (an export, from FILE or standard input, into an empty store)\n"},
    {"vacuum", "  vacuum            (the file rebuilt without its free pages)\n"},
};

}  // namespace

bool Writes(const Verb& verb) {
  return !std::holds_alternative<ListCommand>(verb) && !std::holds_alternative<CountsCommand>(verb) &&
         !std::holds_alternative<WatchCommand>(verb) && !std::holds_alternative<ExportCommand>(verb);
}

std::string Usage() {
  std::string text = "usage: pushctl [--root DIR] VERB ...   (pushctl VERB --help: one verb)\n";
  for (const VerbHelp& help : kHelp) text += help.text;
  text += "The root defaults to the parent of the folder ZelvoBinPath names.\n"
          "Exit codes: 0 done, 1 not done (the line on standard error says why), 2 bad arguments.\n";
  return text;
}

std::optional<std::string> VerbUsage(const std::string& verb) {
  for (const VerbHelp& help : kHelp) {
    if (verb == help.verb) return "usage: pushctl [--root DIR] " + std::string(help.text).substr(2);
  }
  return std::nullopt;
}

int Run(const Verb& verb, PushRelayStore& store, std::ostream& out, std::ostream& err) {
  struct Runner {
    PushRelayStore& store;
    std::ostream& out;
    std::ostream& err;
    int operator()(const PostCommand& post) { return Post(store, post, out, err); }
    int operator()(const ListCommand& list) {
      if (list.kind == MsgKind::System)
        ListSystem(store, list, out);
      else
        ListGroups(store, list, out);
      return ReportStoreFailure(store, "the messages could not be read", err);
    }
    int operator()(const CountsCommand& counts) {
      if (!PrintCounts(store, counts.json, out))
        return ReportStoreFailure(store, "the messages could not be counted", err);
      return kOk;
    }
    int operator()(const ReadCommand& read) { return Read(store, read, err); }
    int operator()(const WatchCommand& watch) { return Watch(store, watch.json, out); }
    int operator()(const DeleteCommand& del) { return Delete(store, del, out, err); }
    int operator()(const ClearCommand& clear) {
      store.Clear(clear.kind);
      return ReportStoreFailure(store, "the messages were not cleared", err);
    }
    int operator()(const ShieldCommand& shield) {
      if (!store.SetShielded(shield.appId, shield.shield)) {
        err << "pushctl: the shield setting was not stored" << Cause(store) << "\n";
        return kNotDone;
      }
      return kOk;
    }
    int operator()(const NotifyCommand& notify) {
      if (!store.Notify(notify.command)) {
        err << "pushctl: the notice was not stored" << Cause(store) << "\n";
        return kNotDone;
      }
      return kOk;
    }
    int operator()(const ExportCommand& command) { return Export(store, command, out, err); }
    int operator()(const ImportCommand& command) { return Import(store, command, out, err); }
    int operator()(const VacuumCommand&) { return Vacuum(store, out, err); }
    int operator()(const SeedDemoCommand& seed) {
      if (!SeedDemo(store, seed.now, seed.webPort, out)) {
        err << "pushctl: the demo set was not stored" << Cause(store) << "\n";
        return kNotDone;
      }
      return kOk;
    }
  };
  return std::visit(Runner{store, out, err}, verb);
}

}  // namespace Pushctl
