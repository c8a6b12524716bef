/*
 * Turns a cell's coded text into ticks and back, and draws such cells as icons. The base form owns
 * the list and runs the dialog: edit() asks the derived form for the ticks of the text, shows
 * them, and on OK asks it for the text of the new ticks. Ticks are matched to items by row number,
 * so the rows must stay in the order of the item list. The painting functions turn each letter
 * into an icon index and draw the cached icon for it.
 */
#include "catalogue/forms/codedcolumnsforms.h"

#include "engine/textcodec.h"
#include "ui/contexthelp.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>

// The items come in as an argument because a base constructor cannot reach the derived form's
// virtual methods. The derived constructors add icons once the rows exist.
CodedSelectionForm::CodedSelectionForm(QWidget* parent, const char* objectName, const char* caption,
                                       const char* label, int helpContext,
                                       const std::vector<CodedItem>& items)
    : QDialog(parent), m_list(new QListWidget(this)) {
    setObjectName(utf8String(objectName));
    setWindowTitle(utf8String(caption));
    setHelpContext(this, helpContext);
    auto* text = new QLabel(utf8String(label), this);
    m_list->setObjectName(QStringLiteral("Items"));
    for (const CodedItem& item : items) {
        auto* row = new QListWidgetItem(utf8String(item.text), m_list);
        // These flags replace the default ones, so a row can be ticked and selected but not
        // dragged.
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        row->setCheckState(Qt::Unchecked);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after the rows are filled, so their first check states do not get here. Only
    // ticking is passed on, which lets itemTicked untick another row without being called again.
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (item->checkState() == Qt::Checked)
            itemTicked(m_list->row(item));
    });
    installHelpKey(this);
}

std::vector<bool> CodedSelectionForm::ticks() const {
    std::vector<bool> ticks;
    for (int i = 0; i < m_list->count(); ++i)
        ticks.push_back(m_list->item(i)->checkState() == Qt::Checked);
    return ticks;
}

// Rows beyond the end of ticks are unticked: {true} on five rows ticks the first and clears the
// other four.
void CodedSelectionForm::setTicks(const std::vector<bool>& ticks) {
    // Keeps itemTicked out while a cell is loaded, so two flags that exclude each other are both
    // shown if the text holds both. The view still repaints, as it listens to the model and not to
    // the list's signals.
    const QSignalBlocker blocker(m_list);
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(i < static_cast<int>(ticks.size()) &&
                                               ticks[static_cast<std::size_t>(i)]
                                           ? Qt::Checked
                                           : Qt::Unchecked);
}

bool CodedSelectionForm::edit(std::string& text) {
    // Every call starts from the text, so ticks left by a cancelled call do not come back.
    setTicks(ticksFromText(text));
    m_list->setCurrentRow(0);
    if (exec() != QDialog::Accepted)
        return false;
    // Built from the ticks alone, so characters of the old text that belong to no item are lost on
    // OK.
    text = textFromTicks(ticks());
    return true;
}

// ---- Flags -------------------------------------------------------------------

Tflagsform::Tflagsform(QWidget* parent)
    : CodedSelectionForm(parent, "flagsform", "Flags selection...",
                         "Please select flag(s):", kHelpContext, flagItems()) {
    // Adds to the flags the dialog already has; passing only the new ones would drop the others.
    setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    // Setting an icon also raises itemChanged, but the rows are still unticked, so itemTicked is
    // not called.
    for (int i = 0; i < items().count(); ++i)
        items().item(i)->setIcon(
            flagIcon(flagIconIndex(flagItems()[static_cast<std::size_t>(i)].letter)));
}

std::vector<bool> Tflagsform::ticksFromText(const std::string& text) const {
    return ticksFromLetters(flagItems(), text);
}

std::string Tflagsform::textFromTicks(const std::vector<bool>& ticks) const {
    return lettersFromTicks(flagItems(), ticks);
}

void Tflagsform::itemTicked(int item) {
    // A negative partner means that the flag excludes no other.
    const int partner = flagExclusivePartner(item);
    if (partner >= 0)
        items().item(partner)->setCheckState(Qt::Unchecked);
}

// ---- Joysticks -----------------------------------------------------------------

Tjoystickform::Tjoystickform(QWidget* parent)
    : CodedSelectionForm(parent, "joystickform", "Joystick selection...",
                         "Please select joystick(s):", kHelpContext, joystickItems()) {
    for (int i = 0; i < items().count(); ++i)
        items().item(i)->setIcon(
            joystickIcon(joystickIconIndex(joystickItems()[static_cast<std::size_t>(i)].letter)));
}

std::vector<bool> Tjoystickform::ticksFromText(const std::string& text) const {
    return ticksFromLetters(joystickItems(), text);
}

std::string Tjoystickform::textFromTicks(const std::vector<bool>& ticks) const {
    return lettersFromTicks(joystickItems(), ticks);
}

// ---- Problems --------------------------------------------------------------------

Tproblemform::Tproblemform(QWidget* parent)
    : CodedSelectionForm(parent, "problemform", "Problem selection...",
                         "Please select problem(s):", kHelpContext, problemItems()) {
    resize(360, 480);
}

std::vector<bool> Tproblemform::ticksFromText(const std::string& text) const {
    return ticksFromProblems(text);
}

std::string Tproblemform::textFromTicks(const std::vector<bool>& ticks) const {
    return problemsFromTicks(ticks);
}

// ---- Icons and painting -------------------------------------------------------------

// The icons are compiled into the widgets library; a static library needs its
// resources brought in by hand.
static void initIconResources() {
    // Stands outside the unnamed namespace because Q_INIT_RESOURCE declares a function that has to
    // be found in the global one.
    Q_INIT_RESOURCE(icons);
}

namespace {

const QPixmap& iconFrom(const char* const* names, int index) {
    // Shared by flag and joystick icons, with the file name as key. References into a std::map
    // stay valid when entries are added, so callers may keep the result. Being local, the pixmaps
    // are created on first use and not before the application object exists.
    static std::map<std::string, QPixmap> cache;
    static const QPixmap none;
    // Both name tables have five entries, 0 to 4; a longer table needs a higher limit here. Other
    // indexes give an empty pixmap.
    if (index < 0 || index > 4)
        return none;
    // Runs once, on the first valid index, and before the first pixmap is loaded from ":/icons/".
    static const bool initialised = (initIconResources(), true);
    (void)initialised;
    const std::string name = names[index];
    auto found = cache.find(name);
    if (found == cache.end())
        found = cache.emplace(name, QPixmap(utf8String(":/icons/" + name))).first;
    return found->second;
}

} // namespace

const QPixmap& flagIcon(int index) {
    static const char* const names[] = {"flag-new.xpm", "flag-locked.xpm", "flag-found.xpm",
                                        "flag-missing.xpm", "flag-updated.xpm"};
    return iconFrom(names, index);
}

const QPixmap& joystickIcon(int index) {
    static const char* const names[] = {"joystick-kempston.xpm", "joystick-sinclair1.xpm",
                                        "joystick-sinclair2.xpm", "joystick-cursor.xpm",
                                        "joystick-redefine.xpm"};
    return iconFrom(names, index);
}

void paintFlagsCell(QPainter* painter, const QRect& rect, const std::string& text) {
    int x = rect.left() + 2;
    for (const char c : text) {
        // A letter without an icon is skipped and takes no space.
        const int index = flagIconIndex(c);
        if (index < 0)
            continue;
        painter->drawPixmap(x + 1, rect.top() + 3, flagIcon(index));
        // The step depends on the letter, not on the width of the pixmap.
        x += flagIconAdvance(c);
    }
}

void paintJoysticksCell(QPainter* painter, const QRect& rect, const std::string& text) {
    int x = rect.left() + 2;
    for (const char c : text) {
        const int index = joystickIconIndex(c);
        if (index < 0)
            continue;
        const QPixmap& icon = joystickIcon(index);
        // An icon that could not be loaded still gets a 16 x 16 place, so its black box shows and
        // the following icons keep their positions.
        const int w = icon.isNull() ? 16 : icon.width();
        const int h = icon.isNull() ? 16 : icon.height();
        // The box is one pixel larger than the icon on each side. With rect.left() = 100 and a
        // 16-pixel icon, it covers 102 to 119, the icon starts at 103, and the next box starts at
        // 122, two pixels further on.
        painter->fillRect(QRect(x, rect.top() + 2, w + 2, h + 2), Qt::black);
        painter->drawPixmap(x + 1, rect.top() + 3, icon);
        x += w + 4;
    }
}
