#pragma once
#include <QString>

// The text comparison of the Print Labels search: letter case and
// diacritics do not count ("cafe" finds "Café", "ANGSTROM" finds "Ångström").
namespace SearchText {

// The text with its diacritics removed (canonical decomposition, combining
// marks dropped) and its letter case folded. Never null.
QString fold(const QString& text);

}  // namespace SearchText
