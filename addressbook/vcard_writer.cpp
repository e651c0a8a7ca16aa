/*
 * Composes each property as one long logical line, escapes its values, and only then folds it and
 * appends it to the card, so the backslashes count toward the 75 bytes. A fold may therefore part
 * a backslash from its character; unfolding joins them again. Nothing is kept between calls, and a
 * file is simply its cards one after the other.
 */
#include "addressbook/vcard_writer.h"

#include <initializer_list>
#include <string_view>

namespace lumo {

namespace {

constexpr std::size_t kMaxLineBytes = 75;

// A text value with the escapes of RFC 6350; a line break (CR LF, LF or CR)
// becomes \n, other control characters a blank.
std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // The LF of a CR LF pair is skipped, so the pair gives one \n and not two.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\\n";
    } else if (c == '\\' || c == ',' || c == ';') {
      out += '\\';
      out += c;
    } else if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The line folded at 75 bytes, each continuation line beginning with a blank.
void AppendFolded(std::string& out, std::string_view line) {
  std::size_t limit = kMaxLineBytes;
  while (line.size() > limit) {
    // line[cut] is the first byte left for the next line. While it is a continuation byte, the cut
    // moves back: a two-byte character at offsets 74 and 75 moves it from 75 to 74.
    std::size_t cut = limit;
    while (cut > 0 && IsContinuationByte(line[cut])) --cut;
    out.append(line.substr(0, cut));
    out += "\r\n ";
    line.remove_prefix(cut);
    // The leading blank counts as well, which leaves 74 bytes of text.
    limit = kMaxLineBytes - 1;
  }
  out.append(line);
  out += "\r\n";
}

bool AllEmpty(std::initializer_list<std::string_view> texts) {
  for (std::string_view t : texts) {
    if (!t.empty()) return false;
  }
  return true;
}

}  // namespace

std::string VcardWriter::Card(const AddressRecord& r) {
  using R = AddressRecord;
  std::string out;
  auto line = [&](std::string_view head, std::initializer_list<std::string_view> components) {
    // The head stays unescaped because its semicolons part the parameters; a semicolon inside a
    // component becomes \; and cannot be taken for a separator.
    std::string text(head);
    text += ':';
    bool first = true;
    for (std::string_view component : components) {
      if (!first) text += ';';
      text += Escaped(component);
      first = false;
    }
    AppendFolded(out, text);
  };
  out += "BEGIN:VCARD\r\nVERSION:4.0\r\n";
  line("FN", {r[R::kDesignation]});
  if (!AllEmpty({r[R::kSurname], r[R::kFirstName]})) {
    // Unused places keep their semicolons, as the position gives a component its meaning:
    // surname;first name;;;
    line("N", {r[R::kSurname], r[R::kFirstName], "", "", ""});
  }
  if (!AllEmpty({r[R::kCompany], r[R::kDepartment]})) {
    if (r[R::kDepartment].empty()) {
      line("ORG", {r[R::kCompany]});
    } else {
      line("ORG", {r[R::kCompany], r[R::kDepartment]});
    }
  }
  if (!AllEmpty({r[R::kStreet], r[R::kPlace], r[R::kPostalCode]})) {
    line("ADR", {"", "", r[R::kStreet], r[R::kPlace], "", r[R::kPostalCode], ""});
  }
  if (!r[R::kTelephone].empty()) line("TEL;VALUE=text;TYPE=voice", {r[R::kTelephone]});
  if (!r[R::kFax].empty()) line("TEL;VALUE=text;TYPE=fax", {r[R::kFax]});
  if (!r[R::kNotes].empty()) line("NOTE", {r[R::kNotes]});
  if (!r[R::kComment].empty()) line("NOTE;X-LUMO-FIELD=KOMMENT", {r[R::kComment]});
  out += "END:VCARD\r\n";
  return out;
}

std::string VcardWriter::Write(const std::vector<AddressRecord>& records) {
  std::string out;
  for (const AddressRecord& record : records) out += Card(record);
  return out;
}

}  // namespace lumo
