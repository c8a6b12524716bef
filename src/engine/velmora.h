#pragma once
// The shared helpers of every part of Shelvio, by topic: field lists and string
// lists, ASCII text, paths and the program's arguments. Include the topic's own
// header where one is enough; this one gathers them all.

#include "engine/asciitext.h"
#include "engine/fieldlist.h"
#include "engine/paths.h"
#include "engine/programarguments.h"
#include "engine/saferegistry.h"

#include <string>
#include <string_view>
