#pragma once
// "Identify with DAT files ...": the dialog that picks the DAT files (kept in
// the settings for next time) and whether filled cells are replaced, then
// identifies the catalogue's games with the progress window's bar and stop.

#include "importers/identify.h"

#include <QDialog>

#include <string>
#include <vector>

class CatalogueDocument;
class Progress;
class QCheckBox;
class QListWidget;
class QPushButton;

// The DAT files chosen last, as the settings keep them ("IdentifyDatFiles").
std::vector<std::string> rememberedDatFiles();
void rememberDatFiles(const std::vector<std::string>& files);

class IdentifyForm final : public QDialog {
    Q_OBJECT
public:
    explicit IdentifyForm(QWidget* parent);

    std::vector<std::string> datFiles() const;
    void setDatFiles(const std::vector<std::string>& files);
    bool overwrite() const;
    void setOverwrite(bool value);
    // Adds files to the list (those already in it are not added twice).
    void addDatFiles(const std::vector<std::string>& files);

    QListWidget& list() const { return *m_list; }

private:
    void updateButtons();

    QListWidget* m_list;
    QPushButton* m_remove;
    QPushButton* m_ok;
    QCheckBox* m_overwrite;
};

// Reads the DAT files; false with a message shown (through the user-interface
// seam) for the first that cannot be read.
bool readChosenDats(const std::vector<std::string>& files, std::vector<DatFile>& dats);

// Shows the dialog with the remembered choice; on OK remembers it, reads the
// DATs, identifies and shows the summary with its notes. False when cancelled
// or a DAT could not be read.
bool runIdentify(QWidget* parent, CatalogueDocument& document, Progress& progress,
                 IdentifyResult* result = nullptr);
