#pragma once
// SpecBase catalogues: the dBase table "specbase.dbf" (memo "specbase.dbt").

#include <string>

// The model of a SpecBase "MACHINE" code ("TMX" -> "Timex", letter case
// ignored, blanks trimmed); any other value trimmed.
std::string specBaseModel(const std::string& value);
