#include "pointer/whole_ini.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/thread.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace {

std::string Utf8(const wxString& text) { return text.utf8_str().data(); }

std::string LineText(std::size_t line) { return "line " + std::to_string(line); }

// The parser's complaints while it reads, kept instead of shown: the first one says why the
// text was not read whole.
class Complaints : public wxLog {
 public:
  Complaints() {
    main_ = wxThread::IsMain();
    old_ = main_ ? wxLog::SetActiveTarget(this) : wxLog::SetThreadActiveTarget(this);
    wasOn_ = wxLog::EnableLogging(true);
  }
  ~Complaints() override {
    wxLog::EnableLogging(wasOn_);
    if (main_)
      wxLog::SetActiveTarget(old_);
    else
      wxLog::SetThreadActiveTarget(old_);
  }
  const std::string& first() const { return first_; }

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override {
    if (level <= wxLOG_Warning && first_.empty()) first_ = Utf8(message);
  }

 private:
  bool main_ = true;
  bool wasOn_ = true;
  wxLog* old_ = nullptr;
  std::string first_;
};

// A name as the parser takes it from between the brackets or before the '=': a backslash
// keeps the character after it.
wxString Unescaped(const wxString& name) {
  wxString plain;
  for (wxString::const_iterator c = name.begin(); c != name.end(); ++c) {
    if (*c == '\\' && ++c == name.end()) break;
    plain += *c;
  }
  return plain;
}

// What the parser would complain of in a value (the text after the '=' and the spaces after
// it): a backslash at its end, or a quote inside a quoted value. The toolkit's own check of the
// latter's message is an assertion.
std::string ValueDamage(const wxString& value) {
  if (value.empty()) return std::string();
  wxString::const_iterator c = value.begin();
  const bool quoted = *c == '"';
  if (quoted) ++c;
  for (; c != value.end(); ++c) {
    if (*c == '\\') {
      if (++c == value.end()) return "a '\\' at the end of the value";
      continue;
    }
    if (quoted && *c == '"' && c + 1 != value.end()) return "a '\"' inside a quoted value";
  }
  return std::string();
}

// The text's lines as the parser splits them (at "\n", "\r\n" or "\r"), numbered as an editor
// numbers them.
std::vector<wxString> Lines(const wxString& text) {
  std::vector<wxString> lines(1);
  for (wxString::const_iterator c = text.begin(); c != text.end(); ++c) {
    if (*c == '\r' || *c == '\n') {
      if (*c == '\r' && c + 1 != text.end() && *(c + 1) == '\n') ++c;
      lines.emplace_back();
      continue;
    }
    lines.back() += *c;
  }
  return lines;
}

// Bytes that are no text: a NUL, or a line that is not UTF-8.
std::string NotText(const std::vector<std::uint8_t>& bytes) {
  std::size_t line = 1;
  auto begin = bytes.begin();
  while (begin != bytes.end()) {
    const auto end = std::find_if(begin, bytes.end(), [](std::uint8_t b) { return b == '\n'; });
    const std::string one(begin, end);
    if (one.find('\0') != std::string::npos ||
        (!one.empty() && wxString::FromUTF8(one.data(), one.size()).empty()))
      return LineText(line) + " is not text";
    if (end == bytes.end()) break;
    begin = end + 1;
    ++line;
  }
  return std::string();
}

// What the parser would skip or stop on, the first of it; empty when every line reads.
std::string LineDamage(const std::vector<wxString>& lines) {
  // Group paths as the parser makes them (its own path rules: "[a/./b]" is "[a/b]").
  wxFileConfig paths(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0);
  std::map<wxString, std::size_t> groups;
  std::set<std::pair<wxString, wxString>> keys;
  wxString group;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string where = LineText(n + 1);
    const wxWxCharBuffer buffer(lines[n].c_str());
    const wxChar* start = buffer;
    while (wxIsspace(*start)) ++start;
    if (*start == '\0' || *start == ';' || *start == '#') continue;
    const wxChar* end = start;
    if (*start == '[') {
      while (*++end != ']') {
        if (*end == '\\') ++end;
        if (*end == '\0') break;
      }
      if (*end != ']') return where + ": the group name has no closing ']'";
      paths.SetPath("/" + Unescaped(wxString(start + 1, end)));
      group = paths.GetPath();
      if (!group.empty()) {
        const auto seen = groups.emplace(group, n + 1);
        if (!seen.second)
          return where + ": group [" + Utf8(group.Mid(1)) + "] was begun before, on " +
                 LineText(seen.first->second);
      }
      for (++end; *end != '\0' && *end != '#' && *end != ';'; ++end)
        if (*end != ' ' && *end != '\t') return where + ": text after the group name";
      continue;
    }
    while (*end != '\0' && *end != '=') {
      if (*end == '\\' && *++end == '\0') break;
      ++end;
    }
    if (*end != '=') return where + ": neither a group name in brackets nor a name = value";
    const wxString key = Unescaped(wxString(start, end).Trim());
    if (key.empty()) return where + ": a value without a name";
    const wxChar* text = end + 1;
    while (wxIsspace(*text)) ++text;
    const std::string value = ValueDamage(wxString(text));
    if (!value.empty()) return where + ": " + value;
    if (!keys.emplace(group, key).second)
      return where + ": '" + Utf8(key) + "' is given a second time in its group";
  }
  return std::string();
}

}  // namespace

std::unique_ptr<wxFileConfig> EmptyIni() {
  auto config =
      std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0);
  config->SetExpandEnvVars(false);
  return config;
}

WholeIni ReadWholeIni(const std::vector<std::uint8_t>& bytes) {
  WholeIni ini;
  // Also the path rules' complaints in LineDamage: none of them is for the user's screen.
  Complaints complaints;
  ini.damage = NotText(bytes);
  if (ini.damage.empty()) {
    const wxString text =
        wxString::FromUTF8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    ini.damage = LineDamage(Lines(text));
  }
  if (ini.damage.empty()) {
    wxMemoryInputStream in(bytes.data(), bytes.size());
    ini.config = std::make_unique<wxFileConfig>(in, wxConvUTF8);
    ini.config->SetExpandEnvVars(false);
    if (!complaints.first().empty()) ini.damage = "the parser says: " + complaints.first();
  }
  if (!ini.damage.empty()) ini.config = EmptyIni();
  return ini;
}
