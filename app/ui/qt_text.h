#pragma once

#include <QString>
#include <string>

#include "resources/string_table.h"

namespace lumo {

// A string table text for Qt widgets (the table holds UTF-8).
inline QString Text(int id) {
  return QString::fromStdString(LoadString(id));
}
inline QString FromStd(const std::string& text) {
  return QString::fromStdString(text);
}
inline std::string ToStd(const QString& text) {
  return text.toStdString();
}

}  // namespace lumo
