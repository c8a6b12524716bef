#pragma once
// The window's side of a folder scan: the folder dialog, the progress window
// and one message naming what could not be read.

#include "importers/importmerge.h"

#include <string>
#include <vector>

class QWidget;
class TCatalogueDocument;
class TProgress;

// Scans files and folders into the catalogue (archives included); the files
// and archives that could not be read are named in one message afterwards.
TMergeResult ScanIntoCatalogue(QWidget* parent, TCatalogueDocument& document, TProgress& progress,
                               const std::vector<std::string>& paths);

// Asks for a folder and scans it; false when the user cancelled.
bool ImportFolder(QWidget* parent, TCatalogueDocument& document, TProgress& progress, TMergeResult& result);
