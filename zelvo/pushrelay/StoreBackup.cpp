/*
 * Turns the store's tables into lines of text or JSON and back, and compacts the database file.
 * One table description drives both directions: it yields the SELECT and INSERT statements, the
 * names written on a line and the checks on a line read. Import parses each line into a map of
 * named values, matches it to a table, checks and binds the values, and inserts the row, all
 * inside one store change. Parsers and checks report through an optional string that is empty on
 * success and otherwise holds the reason, to which Import adds the line number.
 */
#include "StoreBackup.h"

#include <charconv>
#include <filesystem>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <vector>

namespace PushRelay {

namespace {

// The flag decides how a value is written, which check it gets on import and whether it is bound
// as a string or as an integer.
struct Column {
  const char* name;
  bool text;
};

// The tables a backup holds; record is the name a line carries. Column names are
// this library's constants: a line's keys are only ever matched against them.
struct Table {
  const char* record;
  const char* table;
  std::vector<Column> columns;
};

// Order matters here. Import picks the journal call by a table's position and reads box, time and
// app_id by column position, and the first column of each table is its sort key, so a table or
// column that moves needs those indexes changed with it.
const std::vector<Table>& Tables() {
  static const std::vector<Table> tables = {
      {"system",
       "system_msg",
       {{"id", false},
        {"time", false},
        {"title", true},
        {"body", true},
        {"picture_url", true},
        {"link_url", true},
        {"app_id", false},
        {"launch_param", true},
        {"sub_kind", false},
        {"action_kind", false},
        {"unread", false}}},
      {"group",
       "group_item",
       {{"id", false},
        {"box", false},
        {"app_id", false},
        {"share_kind", false},
        {"group_key", true},
        {"time", false},
        {"friend_id", false},
        {"title", true},
        {"text", true},
        {"param", true},
        {"picture_url", true},
        {"app_name", true},
        {"description", true},
        {"unread", false}}},
      {"shielded", "shielded_app", {{"app_id", false}}},
  };
  return tables;
}

// SelectSql and InsertSql both use this list, so result columns and placeholders follow the order
// of table.columns.
std::string ColumnList(const Table& table) {
  std::string list;
  for (const Column& column : table.columns) {
    if (!list.empty()) list += ", ";
    list += column.name;
  }
  return list;
}

std::string SelectSql(const Table& table) {
  return "SELECT " + ColumnList(table) + " FROM " + table.table + " ORDER BY " + table.columns[0].name;
}

std::string InsertSql(const Table& table) {
  std::string values;
  // Placeholders are numbered from 1, so column i is bound at i + 1; for shielded_app the
  // statement ends in "(app_id) VALUES (?1)".
  for (size_t i = 1; i <= table.columns.size(); ++i) values += (i > 1 ? ", ?" : "?") + std::to_string(i);
  return "INSERT INTO " + std::string(table.table) + "(" + ColumnList(table) + ") VALUES (" + values + ")";
}

// ---- writing ----

void WriteTextValue(std::ostream& out, std::string_view text) {
  // Tab separates fields and newline separates records, so neither may appear raw in a value. The
  // backslash is doubled to keep a literal backslash followed by t apart from an escaped tab. An
  // equals sign needs no escape, because the reader splits a field at its first one.
  for (char c : text) {
    switch (c) {
      case '\t':
        out << "\\t";
        break;
      case '\n':
        out << "\\n";
        break;
      case '\r':
        out << "\\r";
        break;
      case '\\':
        out << "\\\\";
        break;
      default:
        out << c;
    }
  }
}

void WriteJsonString(std::ostream& out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  out << '"';
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\')
      out << '\\' << c;
    else if (c == '\n')
      out << "\\n";
    else if (c == '\t')
      out << "\\t";
    else if (c == '\r')
      out << "\\r";
    else if (byte < 0x20)
      out << "\\u00" << kHex[byte >> 4] << kHex[byte & 15];
    else
      out << c;
  }
  out << '"';
}

// ---- reading ----

struct Value {
  bool quoted = false;  // a JSON string; text lines carry only unquoted text
  std::string text;
};
using Fields = std::map<std::string, Value>;

std::string Unescape(std::string_view text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    // A lone backslash at the very end has nothing to escape and is kept as it is.
    if (text[i] != '\\' || i + 1 == text.size()) {
      plain.push_back(text[i]);
      continue;
    }
    char next = text[++i];
    // Any character other than t, n and r stands for itself, which is how a doubled backslash
    // turns back into one.
    plain.push_back(next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next);
  }
  return plain;
}

// "record<TAB>name=value<TAB>..."
std::optional<std::string> ParseTextLine(std::string_view line, std::string* record, Fields* fields) {
  // Without a tab the whole line is the record name and the fields stay empty. The split comes
  // before unescaping, so only the separators the writer put in are seen as tabs. A tab at the end
  // of the line opens an empty field, which is refused for lacking an equals sign.
  size_t tab = line.find('\t');
  *record = std::string(line.substr(0, tab));
  while (tab != std::string_view::npos) {
    size_t start = tab + 1;
    tab = line.find('\t', start);
    std::string_view field = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
    size_t equals = field.find('=');
    if (equals == std::string_view::npos) return "a field without '='";
    if (!fields
             ->emplace(std::string(field.substr(0, equals)), Value{false, Unescape(field.substr(equals + 1))})
             .second)
      return "a field given twice";
  }
  return std::nullopt;
}

// Writes a code point in one to four bytes, the lead byte carrying the top bits and each later
// byte six more: 0x20AC gives E2 82 AC. It doesn't check for surrogates; String joins pairs and
// refuses lone halves before calling.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// One flat JSON object of strings and integers: what an export writes.
class JsonLine {
 public:
  explicit JsonLine(std::string_view text) : text_(text) {}

  // Returns nothing on success, otherwise the reason. Nested objects, arrays, true, false, null
  // and fractions are refused, because a value must start with a quote, a digit or a minus sign.
  std::optional<std::string> Parse(Fields* fields) {
    Space();
    if (!Take('{')) return "not a JSON object";
    Space();
    if (Take('}')) return Rest();
    for (;;) {
      Space();
      std::string key;
      if (!String(&key)) return "a key that is not a string";
      Space();
      if (!Take(':')) return "a key without ':'";
      Space();
      Value value;
      if (Peek() == '"') {
        value.quoted = true;
        if (!String(&value.text)) return "a broken string";
      } else {
        // This only gathers digits and minus signs; a run such as 1-2 passes here and is refused
        // later by Integer.
        while (at_ < text_.size() && (text_[at_] == '-' || (text_[at_] >= '0' && text_[at_] <= '9')))
          value.text.push_back(text_[at_++]);
        if (value.text.empty()) return "a value that is neither a string nor an integer";
      }
      if (!fields->emplace(std::move(key), std::move(value)).second) return "a key given twice";
      Space();
      if (Take('}')) return Rest();
      if (!Take(',')) return "a missing ','";
    }
  }

 private:
  // Reading past the end gives a zero byte, which matches none of the characters Take is asked
  // for, so a line cut short fails in the ordinary checks.
  char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++at_;
    return true;
  }
  void Space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r')) ++at_;
  }
  std::optional<std::string> Rest() {
    Space();
    if (at_ != text_.size()) return std::string("text after the object");
    return std::nullopt;
  }
  bool Hex4(std::uint32_t* code) {
    if (at_ + 4 > text_.size()) return false;
    // Comparing end with the fourth digit refuses a shorter run such as "12g4", where from_chars
    // stops early without an error.
    auto [end, ec] = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, *code, 16);
    if (ec != std::errc() || end != text_.data() + at_ + 4) return false;
    at_ += 4;
    return true;
  }
  // Appends the decoded string to out and leaves at_ just past the closing quote. On false, out
  // may hold part of the string, so the caller has to drop it.
  bool String(std::string* out) {
    if (!Take('"')) return false;
    while (at_ < text_.size()) {
      char c = text_[at_++];
      if (c == '"') return true;
      if (c != '\\') {
        out->push_back(c);
        continue;
      }
      if (at_ >= text_.size()) return false;
      char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out->push_back(e);
          break;
        case 'b':
          out->push_back('\b');
          break;
        case 'f':
          out->push_back('\f');
          break;
        case 'n':
          out->push_back('\n');
          break;
        case 'r':
          out->push_back('\r');
          break;
        case 't':
          out->push_back('\t');
          break;
        case 'u': {
          std::uint32_t code = 0;
          if (!Hex4(&code)) return false;
          // Characters above 0xFFFF come as two escapes, a high half and then a low half. D83D
          // followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          if (code >= 0xD800 && code < 0xDC00) {
            std::uint32_t low = 0;
            if (!Take('\\') || !Take('u') || !Hex4(&low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code < 0xE000) {
            return false;
          }
          AppendUtf8(*out, code);
          break;
        }
        default:
          return false;
      }
    }
    // The line ended before the closing quote.
    return false;
  }

  std::string_view text_;
  size_t at_ = 0;
};

// The whole text has to be one number that fits 64 bits; empty text, trailing characters and
// overflow all give nothing.
std::optional<std::int64_t> Integer(const std::string& text) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The values the store's own code would have written; anything else would give
// rows no page can show.
std::optional<std::string> CheckRange(const Column& column, std::int64_t value) {
  std::string_view name = column.name;
  bool ok = true;
  if (name == "unread") ok = value == 0 || value == 1;
  if (name == "sub_kind" || name == "action_kind") ok = value >= 1 && value <= 3;
  if (name == "box") ok = value == 1 || value == 2 || value == 16;
  if (name == "share_kind") ok = value >= 0 && value <= 2;
  if (name == "id") ok = value > 0;
  // These values must fit in 32 bits without a sign; Import narrows times and app ids to DWORD
  // when it journals them.
  if (name == "time" || name == "app_id" || name == "friend_id") ok = value >= 0 && value <= 0xFFFFFFFFLL;
  if (ok) return std::nullopt;
  return "'" + std::string(name) + "' out of range: " + std::to_string(value);
}

// A file that is missing or can't be read counts as 0 bytes, so a database without a WAL file can
// still be measured.
std::int64_t FileBytes(const std::filesystem::path& file) {
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  return ec ? 0 : static_cast<std::int64_t>(size);
}

}  // namespace

bool StoreBackup::Export(PushRelayStore& store, Format format, std::ostream& out, std::string* error) {
  SqliteDb& db = store.Database();
  if (db.Exec("BEGIN") != SQLITE_OK) {
    if (error) *error = db.LastError();
    return false;
  }
  bool ok = true;
  for (const Table& table : Tables()) {
    SqliteStatement select = db.Prepare(SelectSql(table).c_str());
    // If the statement could not be prepared, the loop is skipped and this code, not being
    // SQLITE_DONE, leads to the failure branch below.
    int rc = select ? SQLITE_OK : db.LastErrorCode();
    while (select && (rc = select.Step()) == SQLITE_ROW) {
      if (format == Format::Json) {
        out << "{\"record\":";
        WriteJsonString(out, table.record);
      } else {
        out << table.record;
      }
      for (size_t i = 0; i < table.columns.size(); ++i) {
        const Column& column = table.columns[i];
        const int index = static_cast<int>(i);
        if (format == Format::Json) {
          out << ",\"" << column.name << "\":";
          if (column.text)
            WriteJsonString(out, select.Text(index));
          else
            out << select.Int(index);
        } else {
          out << '\t' << column.name << '=';
          if (column.text)
            WriteTextValue(out, select.Text(index));
          else
            out << select.Int(index);
        }
      }
      if (format == Format::Json) out << '}';
      out << '\n';
    }
    // Only SQLITE_DONE means that the table was read to its end. The message is taken before
    // COMMIT runs, since a later call on the connection can replace it.
    if (rc != SQLITE_DONE) {
      if (error) *error = db.LastError();
      ok = false;
      break;
    }
  }
  // Runs after a failure too, so that the read transaction doesn't stay open on the store's
  // connection.
  db.Exec("COMMIT");
  // A stream that failed while being written also makes the result false, with error left
  // untouched.
  return ok && static_cast<bool>(out);
}

StoreBackup::ImportResult StoreBackup::Import(PushRelayStore& store, std::istream& in) {
  ImportResult result;
  if (!store.EnsureFilesInPlace()) {
    result.error = store.LastFailure();
    return result;
  }
  SqliteDb& db = store.Database();
  std::optional<std::int64_t> held = db.QueryInt(
      "SELECT (SELECT COUNT(*) FROM system_msg) + (SELECT COUNT(*) FROM group_item) + "
      "(SELECT COUNT(*) FROM shielded_app)");
  if (!held) {
    result.error = db.LastError();
    return result;
  }
  // The inserts are plain INSERTs that carry the ids from the backup and have no rule for rows
  // already present.
  if (*held > 0) {
    result.error =
        "the store is not empty (" + std::to_string(*held) + " records); import needs an empty store";
    return result;
  }

  // Runs parallel to Tables(): the statement at an index inserts into the table at that index.
  // Each is prepared once and reused for all lines of its record.
  std::vector<SqliteStatement> inserts;
  std::int64_t lineNumber = 0;
  bool anyGroup[3] = {false, false, false};
  bool changed = store.Change([&] {
    // The change may have opened the connection again (a file taken from under
    // it): the one it runs on is asked for here.
    SqliteDb& connection = store.Database();
    for (const Table& table : Tables()) inserts.push_back(connection.Prepare(InsertSql(table).c_str()));
    std::string line;
    while (std::getline(in, line)) {
      // Blank lines are counted before they are skipped, so the number in an error matches what an
      // editor shows.
      ++lineNumber;
      // Accepts files with CRLF line ends. In a text export a carriage return inside a value is
      // escaped, so a raw one here isn't part of the last field.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      std::string record;
      Fields fields;
      std::optional<std::string> bad;
      // The format is chosen anew for each line by its first character; none of the record names
      // starts with a brace.
      if (line.front() == '{') {
        bad = JsonLine(line).Parse(&fields);
        if (!bad) {
          auto it = fields.find("record");
          if (it == fields.end() || !it->second.quoted) {
            bad = "no \"record\"";
          } else {
            record = it->second.text;
            // With "record" taken out, the number of fields left can be compared directly with the
            // number of columns.
            fields.erase(it);
          }
        }
      } else {
        bad = ParseTextLine(line, &record, &fields);
      }
      size_t tableIndex = 0;
      while (!bad && tableIndex < Tables().size() && record != Tables()[tableIndex].record) ++tableIndex;
      if (!bad && tableIndex == Tables().size()) bad = "an unknown record '" + record + "'";
      // The map holds no name twice, so an equal count together with finding each column by name
      // in the loop below rules out both missing and extra fields.
      if (!bad && fields.size() != Tables()[tableIndex].columns.size())
        bad = "a record without exactly the fields of a " + record;
      SqliteStatement* insert = bad ? nullptr : &inserts[tableIndex];
      // Indexed like the columns; entries for text columns stay 0. The journal calls below read
      // their values from here.
      std::vector<std::int64_t> numbers(insert ? Tables()[tableIndex].columns.size() : 0);
      for (size_t i = 0; insert && !bad && i < numbers.size(); ++i) {
        const Column& column = Tables()[tableIndex].columns[i];
        auto it = fields.find(column.name);
        if (it == fields.end()) {
          bad = std::string("no '") + column.name + "'";
        } else if (column.text) {
          if (line.front() == '{' && !it->second.quoted)
            bad = std::string("'") + column.name + "' is not a string";
          insert->Bind(static_cast<int>(i) + 1, it->second.text);
        } else {
          // A quoted number such as "5" in JSON is refused, so the type has to match as well as
          // the digits.
          std::optional<std::int64_t> number = it->second.quoted ? std::nullopt : Integer(it->second.text);
          if (!number) {
            bad = std::string("'") + column.name + "' is not an integer";
          } else {
            bad = CheckRange(column, *number);
            numbers[i] = *number;
            insert->Bind(static_cast<int>(i) + 1, *number);
          }
        }
      }
      if (!bad && !insert->Run()) bad = connection.LastError();
      // The statement is used again for the next line of this table, so it is reset whether or not
      // the insert succeeded.
      if (insert) insert->Reset();
      if (bad) {
        result.error = "line " + std::to_string(lineNumber) + ": " + *bad;
        // Returning false abandons the whole change, including the rows inserted from earlier
        // lines.
        return false;
      }
      ++result.records;
      if (tableIndex == 0) {
        // id, time and app id, as a post of the message journals it.
        store.Journal(PushKindBit::System, ToNumber(PushEventBit::New), static_cast<DWORD>(numbers[6]), 0,
                      static_cast<DWORD>(numbers[1]), static_cast<DWORD>(numbers[0]));
      } else if (tableIndex == 1) {
        // Only notes which boxes received rows: box 1 sets slot 0, box 2 slot 1 and box 16 slot 2,
        // the order of the boxes array below. Journaling waits until all rows are in, so AllGroups
        // is asked once for each such box.
        anyGroup[numbers[1] == 1 ? 0 : numbers[1] == 2 ? 1 : 2] = true;
      } else {
        store.Journal(PushKindBit::Dynamic, ToNumber(PushEventBit::ShieldChanged),
                      static_cast<DWORD>(numbers[0]));
      }
    }
    // getline stops in the same way at the end of input and on a read error; without this check a
    // partly read file would be committed as complete.
    if (in.bad()) {
      result.error = "the input could not be read";
      return false;
    }
    const GroupBox boxes[3] = {GroupBox::Dynamic, GroupBox::Share, GroupBox::MyShare};
    for (int b = 0; b < 3; ++b)
      if (anyGroup[b])
        store.JournalPerGroup(boxes[b], store.AllGroups(boxes[b], false), ToNumber(PushEventBit::New));
    return true;
  });
  inserts.clear();
  if (!changed && result.error.empty() && result.records > 0) result.error = store.LastFailure();
  result.ok = result.error.empty();
  return result;
}

StoreBackup::VacuumResult StoreBackup::Vacuum(PushRelayStore& store) {
  VacuumResult result;
  const std::filesystem::path file = store.DataDir() / PushRelayStore::kFileName;
  // The WAL is counted too, because recent pages may be there rather than in the main file.
  auto bytes = [&] { return FileBytes(file) + FileBytes(file.string() + "-wal"); };
  if (!store.EnsureFilesInPlace()) {
    result.error = store.LastFailure();
    return result;
  }
  result.bytesBefore = bytes();
  SqliteDb& db = store.Database();
  // In WAL mode VACUUM writes the rebuilt database through the WAL, so the main file shrinks only
  // once the checkpoint has copied it back; TRUNCATE then cuts the WAL to zero length. The
  // checkpoint is not tried if VACUUM fails.
  if (db.Exec("VACUUM") != SQLITE_OK || db.Exec("PRAGMA wal_checkpoint(TRUNCATE)") != SQLITE_OK) {
    result.error = db.LastError();
    return result;
  }
  result.bytesAfter = bytes();
  result.ok = true;
  return result;
}

}  // namespace PushRelay
