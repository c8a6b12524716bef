#pragma once
// Switching on standard columns an import needs: a standard column the games
// table lacks is added with its standard type, once.

#include <string>

class TDatabaseGrid;

// Adds the standard column named (any letter case; stored with its standard
// spelling and type) unless the table has it; applies the column roles after
// adding. False when name is no standard column or the table has it already.
bool addStandardColumn(TDatabaseGrid& games, const std::string& name);
