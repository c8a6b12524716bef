/*
 * Lets the user choose DAT files and an overwrite option, keeps both in the settings, and runs the
 * identification with them. runIdentify leads the way: it fills the dialog from the settings,
 * stores the accepted choice, reads all the DATs and only then passes the document on to be
 * identified. The file list kept here is also read and written by the have-and-miss window. Inside
 * the dialog the list widget is the only store of the files, and its order is the order in which
 * they are used.
 */
#include "importers/forms/identifyform.h"

#include "catalogue/mainsettings.h"
#include "engine/fieldlist.h"
#include "engine/saferegistry.h"
#include "engine/textcodec.h"
#include "engine/userinterface.h"
#include "ui/contexthelp.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The identify menu command uses the same number; keep them equal.
constexpr int kIdentifyHelp = 4090;
// The choices are stored under these two names, so renaming one makes the program forget what was
// stored before.
const char* const kDatFilesValue = "IdentifyDatFiles";
const char* const kOverwriteValue = "IdentifyOverwrite";
const char* const kDatFilter = "DAT files (*.dat *.xml);;All files (*)";

std::string settingsKey() {
    return ProgramKey + "\\Settings";
}

// If the key cannot be opened, the && stops there and the answer is false, the same as the default
// for a value not stored yet.
bool rememberedOverwrite() {
    TSafeRegistry registry;
    return registry.openKeyReadOnly(settingsKey()) &&
           ReadBoolDefault(registry, kOverwriteValue, false);
}

// If the key cannot be opened the choice is dropped without a message; it then lasts for the
// current run of the dialog only.
void rememberOverwrite(bool value) {
    TSafeRegistry registry;
    if (registry.openKey(settingsKey(), true))
        registry.writeBool(kOverwriteValue, value);
}

} // namespace

std::vector<std::string> rememberedDatFiles() {
    TSafeRegistry registry;
    if (!registry.openKeyReadOnly(settingsKey()))
        return {};
    // One file a line: a file name may hold any other character.
    std::vector<std::string> files;
    // Empty pieces are skipped, so that an empty stored value cannot turn into a file without a
    // name.
    for (std::string& file : splitFields(ReadStringDefault(registry, kDatFilesValue, {}), '\n'))
        if (!file.empty())
            files.push_back(std::move(file));
    return files;
}

// Writes the names with a line feed between them, none in front or at the end: "a.dat" and "b.dat"
// become "a.dat\nb.dat". A name that itself holds a line feed is left out, since
// rememberedDatFiles would read it back as two files. An empty list stores an empty text and so
// replaces the earlier choice.
void rememberDatFiles(const std::vector<std::string>& files) {
    std::string text;
    for (const std::string& file : files)
        if (file.find('\n') == std::string::npos)
            text += (text.empty() ? "" : "\n") + file;
    TSafeRegistry registry;
    if (registry.openKey(settingsKey(), true))
        registry.writeString(kDatFilesValue, text);
}

IdentifyForm::IdentifyForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("IdentifyForm"));
    setWindowTitle(QStringLiteral("Identify with DAT files"));
    setHelpContext(this, kIdentifyHelp);
    installHelpKey(this);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&DAT files (the first entry in this order wins):"));
    layout->addWidget(label);
    auto* row = new QHBoxLayout;
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("DatFilesList"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    label->setBuddy(m_list);
    row->addWidget(m_list, 1);
    auto* buttons = new QVBoxLayout;
    auto* add = new QPushButton(QStringLiteral("&Add ..."));
    add->setObjectName(QStringLiteral("AddDatButton"));
    m_remove = new QPushButton(QStringLiteral("&Remove"));
    m_remove->setObjectName(QStringLiteral("RemoveDatButton"));
    buttons->addWidget(add);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    row->addLayout(buttons);
    layout->addLayout(row);
    m_overwrite =
        new QCheckBox(QStringLiteral("&Overwrite filled cells (locked lines stay as they are)"));
    m_overwrite->setObjectName(QStringLiteral("OverwriteCheckBox"));
    layout->addWidget(m_overwrite);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_ok = box->button(QDialogButtonBox::Ok);
    m_ok->setText(QStringLiteral("&Identify"));
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A cancelled picker returns an empty list, which adds nothing.
    connect(add, &QPushButton::clicked, this, [this] {
        const QStringList chosen = QFileDialog::getOpenFileNames(
            this, QStringLiteral("Add DAT files"), QString(), utf8String(kDatFilter));
        std::vector<std::string> files;
        for (const QString& file : chosen)
            files.push_back(pathBytes(file));
        addDatFiles(files);
    });
    connect(m_remove, &QPushButton::clicked, this, [this] {
        // Deleting an item also takes it out of the list widget. selectedItems returns its own
        // list of pointers, so the loop is not disturbed by the rows that vanish.
        qDeleteAll(m_list->selectedItems());
        // Called directly because the Identify button depends on the number of rows and not just
        // on the selection.
        updateButtons();
    });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    resize(520, 300);
    // Needs m_list, m_remove and m_ok to be set, so it stays behind their creation. It disables
    // both buttons while the list is still empty.
    updateButtons();
}

// Turns the shown texts back into path bytes, from top to bottom. addDatFiles compares new names
// with this result, so pathString and pathBytes have to undo each other for duplicates to be
// found.
std::vector<std::string> IdentifyForm::datFiles() const {
    std::vector<std::string> files;
    for (int i = 0; i < m_list->count(); ++i)
        files.push_back(pathBytes(m_list->item(i)->text()));
    return files;
}

// addDatFiles updates the buttons even when it adds nothing, so an empty list also leaves them
// right.
void IdentifyForm::setDatFiles(const std::vector<std::string>& files) {
    m_list->clear();
    addDatFiles(files);
}

void IdentifyForm::addDatFiles(const std::vector<std::string>& files) {
    const std::vector<std::string> present = datFiles();
    for (const std::string& file : files)
        if (std::find(present.begin(), present.end(), file) == present.end())
            m_list->addItem(pathString(file));
    updateButtons();
}

bool IdentifyForm::overwrite() const {
    return m_overwrite->isChecked();
}

void IdentifyForm::setOverwrite(bool value) {
    m_overwrite->setChecked(value);
}

// Has to run after every change of the rows or the selection: Remove needs a selected row,
// Identify at least one file.
void IdentifyForm::updateButtons() {
    m_remove->setEnabled(!m_list->selectedItems().isEmpty());
    m_ok->setEnabled(m_list->count() > 0);
}

// All or nothing for the caller: reading stops at the first failure. If the second of three files
// fails, dats holds just the first and the result is false, so dats is complete only after true.
// The order of the files is kept, as it decides which entry wins. The have-and-miss window instead
// skips a bad file and goes on.
bool readChosenDats(const std::vector<std::string>& files, std::vector<DatFile>& dats) {
    dats.clear();
    for (const std::string& file : files) {
        Result<DatFile> dat = readDatFile(file);
        if (!dat) {
            programUserInterface().showMessage("DAT file not readable!\n\n" + file + ": " +
                                               dat.errorString());
            return false;
        }
        dats.push_back(std::move(*dat));
    }
    return true;
}

bool runIdentify(QWidget* parent, CatalogueDocument& document, Progress& progress,
                 IdentifyResult* result) {
    IdentifyForm form(parent);
    form.setDatFiles(rememberedDatFiles());
    form.setOverwrite(rememberedOverwrite());
    if (form.exec() != QDialog::Accepted)
        return false;
    const std::vector<std::string> files = form.datFiles();
    // Stored before the DATs are read, so the choice is there next time even if one of them fails.
    // Cancelling returns earlier and leaves the settings as they were.
    rememberDatFiles(files);
    rememberOverwrite(form.overwrite());
    std::vector<DatFile> dats;
    if (!readChosenDats(files, dats))
        return false;
    // A run that the user stops still counts as done: its summary is shown with "(stopped)" and
    // the function returns true.
    const IdentifyResult identified = identifyLines(document, dats, form.overwrite(), progress);
    std::string text = identifySummary(identified);
    if (identified.stopped)
        text += " (stopped)";
    // At most 20 notes are listed, to keep the message box to a usable height. With 23 notes, 20
    // are shown, followed by "... and 3 more".
    const std::size_t shown = std::min<std::size_t>(identified.notes.size(), 20);
    if (shown > 0)
        text += "\n";
    for (std::size_t i = 0; i < shown; ++i)
        text += "\n" + identified.notes[i];
    if (shown < identified.notes.size())
        text += "\n... and " + std::to_string(identified.notes.size() - shown) + " more";
    programUserInterface().showMessage(text);
    // The caller's result is written only here, so it stays untouched whenever false is returned.
    if (result)
        *result = identified;
    return true;
}
