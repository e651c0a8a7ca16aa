#pragma once

#include <QString>
#include <string>

#include "resources/string_table.h"

namespace lumo {

inline QString FromStd(const std::string& text) {
  return QString::fromStdString(text);
}
inline std::string ToStd(const QString& text) {
  return text.toStdString();
}

// A control without a text of the string table.
inline constexpr StringId kNoText{};

// A string table text for Qt widgets (the table holds UTF-8).
inline QString Text(StringId id) {
  return FromStd(LoadString(id));
}
inline QString Text(MessageId id) {
  return FromStd(LoadString(id));
}
inline QString ExplanationText(MessageId id) {
  return FromStd(LoadExplanation(id));
}
inline QString Text(ProgressTextId id) {
  return FromStd(LoadString(id));
}
// A text whose number a rule gives: a control's tip at 18000 + its id, its
// status bar help at 17000 + its id, a command's menu help at its id.
inline QString TextByNumber(int id) {
  return FromStd(StringTable::Instance().Get(id));
}

}  // namespace lumo
