/*
 * Builds the options dialog once and moves values between its widgets and the settings.
 * ShowOptions is the way through: it calls preset to fill the widgets, runs the dialog, and after
 * OK saves the applications page, lets collect read the widgets back and passes font, row height
 * and marked colour on to both tables. One table of rows, kActionRows, serves building, presetting
 * and collecting the action boxes, so the three cannot drift apart. The colour box keeps two
 * pieces of state that its handler and selectColour must hold in step: the last index settled on,
 * and the colour stored in its final entry.
 */
#include "catalogue/forms/optionsform.h"

#include "catalogue/mainsettings.h"
#include "engine/textcodec.h"
#include "engine/velmora.h"
#include "launch/forms/executionoptionsform.h"
#include "ui/contexthelp.h"
#include "ui/databasegridmodel.h"
#include "ui/databasegridview.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kOptionsHelp = 160;
constexpr int kApplicationsHelp = 60;

// A choice's place in its list is the number kept in MainSettings, so reordering a list changes
// what existing settings mean. The lists don't agree with each other: 2 stands for Glimmerd on a
// mouse click, Tessarok on a double click and "toggle mark" on a function key.
const QStringList kClickChoices = {"only selects the file", "opens the file with Tessarok",
                                   "opens the file with Glimmerd",
                                   "opens the file with Tessarok and Glimmerd"};
const QStringList kCursorChoices = {"only selects the file", "opens file with Tessarok",
                                    "opens file with Glimmerd",
                                    "opens file with Tessarok and Glimmerd"};
const QStringList kDoubleClickChoices = {
    "does nothing", "runs the file", "opens the file with Tessarok", "opens the file with Glimmerd",
    "opens the file with Tessarok and Glimmerd"};
const QStringList kKeyChoices = {"does nothing",
                                 "runs the file",
                                 "toggle mark",
                                 "opens the file with Tessarok",
                                 "opens the file with Glimmerd",
                                 "opens the file with Tessarok and Glimmerd"};

// The pointer to member lets one loop read or write a different MainSettings field for each row.
struct ActionRow {
    const char* label;
    const QStringList* choices;
    int MainSettings::*setting;
};
// The loops run over m_actions and index this table, so both must have the same length. The row
// number also ends up in the box's object name, action_ComboBox0 to action_ComboBox6.
const ActionRow kActionRows[7] = {
    {"moving cursor:", &kCursorChoices, &MainSettings::MovingCursor},
    {"pressing Enter:", &kDoubleClickChoices, &MainSettings::PressingENTER},
    {"mouse click:", &kClickChoices, &MainSettings::MouseClick},
    {"mouse double click:", &kDoubleClickChoices, &MainSettings::MouseDoubleClick},
    {"pressing F3:", &kKeyChoices, &MainSettings::PressingF3},
    {"pressing F4:", &kKeyChoices, &MainSettings::PressingF4},
    {"pressing F5:", &kKeyChoices, &MainSettings::PressingF5},
};

// The named colours of the colour box: the standard sixteen, then the
// desktop's own colours.
struct NamedColour {
    const char* name;
    QColor colour;
};
// The order matters to selectColour, which takes the first match: when the desktop's base colour
// is plain white, a white marked colour is shown as "White" and not as "Base".
std::vector<NamedColour> namedColours() {
    std::vector<NamedColour> colours = {
        {"Black", QColor(0, 0, 0)},        {"Maroon", QColor(128, 0, 0)},
        {"Green", QColor(0, 128, 0)},      {"Olive", QColor(128, 128, 0)},
        {"Navy", QColor(0, 0, 128)},       {"Purple", QColor(128, 0, 128)},
        {"Teal", QColor(0, 128, 128)},     {"Gray", QColor(128, 128, 128)},
        {"Silver", QColor(192, 192, 192)}, {"Red", QColor(255, 0, 0)},
        {"Lime", QColor(0, 255, 0)},       {"Yellow", QColor(255, 255, 0)},
        {"Blue", QColor(0, 0, 255)},       {"Fuchsia", QColor(255, 0, 255)},
        {"Aqua", QColor(0, 255, 255)},     {"White", QColor(255, 255, 255)},
    };
    // Read at each call, because the palette needs a running application. The entries hold plain
    // colours, so a later change of desktop theme doesn't reach a box already filled.
    const QPalette palette;
    colours.push_back({"Highlight", palette.color(QPalette::Highlight)});
    colours.push_back({"Window", palette.color(QPalette::Window)});
    colours.push_back({"Base", palette.color(QPalette::Base)});
    colours.push_back({"Alternate base", palette.color(QPalette::AlternateBase)});
    colours.push_back({"Button", palette.color(QPalette::Button)});
    colours.push_back({"Tool tip", palette.color(QPalette::ToolTipBase)});
    return colours;
}

// Text of the last entry in the colour box. The entry carries no colour until selectColour stores
// one in it.
const char* const kCustomColour = "Custom ...";

QIcon colourIcon(const QColor& colour) {
    QPixmap swatch(14, 14);
    swatch.fill(colour);
    return QIcon(swatch);
}

QLabel* pageTitle(const char* text, QWidget* parent) {
    auto* title = new QLabel(utf8String(text), parent);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    return title;
}

} // namespace

Toptionsform::Toptionsform(ApplicationAssociations& associations, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("optionsform"));
    setWindowTitle(QStringLiteral("options ..."));
    setHelpContext(this, kOptionsHelp);
    setSizeGripEnabled(true);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("options_TreeView"));
    m_tree->header()->hide();
    m_tree->setColumnCount(1);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("options_PageList"));
    // The order of these addWidget calls gives the page numbers 0, 1 and 2 that the tree nodes
    // below carry; a page inserted here shifts them.
    m_pages->addWidget(makeActionsPage());
    m_pages->addWidget(makeDisplayPage());
    m_executionOptions = new TExecutionOptionsForm(associations, m_pages);
    setHelpContext(m_executionOptions, kApplicationsHelp);
    m_pages->addWidget(m_executionOptions);

    // A parent node shows the same page as its child.
    const auto addNode = [this](QTreeWidgetItem* parentItem, const char* text, int page) {
        auto* item =
            parentItem != nullptr ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(m_tree);
        item->setText(0, utf8String(text));
        item->setData(0, Qt::UserRole, page);
        return item;
    };
    addNode(addNode(nullptr, "General options", 0), "Keyboard/mouse cursor movement", 0);
    addNode(addNode(nullptr, "Database options", 1), "Display options", 1);
    addNode(nullptr, "Applications", 2);
    m_tree->expandAll();
    // Connected before the first setCurrentItem, so that selecting the initial node already goes
    // through this handler. The item is null when the tree has no current node.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item != nullptr)
            m_pages->setCurrentIndex(item->data(0, Qt::UserRole).toInt());
    });
    m_tree->setCurrentItem(m_tree->topLevelItem(0)->child(0));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* body = new QHBoxLayout;
    body->addWidget(m_tree, 1);
    body->addWidget(m_pages, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);
    resize(820, 480);
}

// The page is made without a parent; the stacked widget takes ownership when the constructor adds
// it.
QWidget* Toptionsform::makeActionsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("actions_Page"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(pageTitle("Keyboard/mouse cursor movement:", page));
    auto* form = new QFormLayout;
    for (std::size_t i = 0; i < m_actions.size(); ++i) {
        auto* box = new QComboBox(page);
        box->setObjectName(QStringLiteral("action_ComboBox%1").arg(i));
        box->addItems(*kActionRows[i].choices);
        m_actions[i] = box;
        form->addRow(utf8String(kActionRows[i].label), box);
    }
    layout->addLayout(form);
    layout->addStretch(1);
    return page;
}

QWidget* Toptionsform::makeDisplayPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("display_Page"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(pageTitle("Database display options:", page));

    auto* colourRow = new QHBoxLayout;
    m_colourBox = new QComboBox(page);
    m_colourBox->setObjectName(QStringLiteral("markedcolour_ColorBox"));
    // The colour goes in as item data, which is what selectColour compares and collect reads; the
    // text and icon are only for display. The 22 named colours take indexes 0 to 21 and the custom
    // entry 22.
    for (const NamedColour& named : namedColours())
        m_colourBox->addItem(colourIcon(named.colour), utf8String(named.name), named.colour);
    // Must stay the last item: selectColour finds it as count() - 1.
    m_colourBox->addItem(utf8String(kCustomColour));
    m_colourSample = new QLabel(QStringLiteral("test"), page);
    m_colourSample->setObjectName(QStringLiteral("markedcolour_Sample"));
    // Without this the label would not paint the Window colour that showColourSample sets.
    m_colourSample->setAutoFillBackground(true);
    m_colourSample->setMinimumWidth(60);
    m_colourSample->setAlignment(Qt::AlignCenter);
    colourRow->addWidget(m_colourBox, 1);
    colourRow->addWidget(m_colourSample);
    // The activated signal comes only from a choice by the user, not from setCurrentIndex, so the
    // calls to selectColour below don't start this handler again.
    connect(m_colourBox, &QComboBox::activated, this, [this](int index) {
        if (m_colourBox->itemText(index) == QLatin1String(kCustomColour) &&
            !m_colourBox->itemData(index).isValid()) {
            // The box already stands on the custom entry here, so the previous colour has to come
            // from m_lastColourIndex. It is the dialog's starting colour, and the entry to go back
            // to on cancel.
            const QColor chosen =
                QColorDialog::getColor(m_colourBox->itemData(m_lastColourIndex).value<QColor>(),
                                       this, QStringLiteral("Colour"));
            if (chosen.isValid())
                selectColour(fromQColor(chosen));
            else
                m_colourBox->setCurrentIndex(m_lastColourIndex);
        }
        // Read back from the box because the choice may have ended elsewhere: pure red picked in
        // the colour dialog settles on "Red", index 9, and not on the custom entry.
        m_lastColourIndex = m_colourBox->currentIndex();
        showColourSample();
    });

    auto* fontRow = new QHBoxLayout;
    m_fontBox = new QFontComboBox(page);
    m_fontBox->setObjectName(QStringLiteral("databasefont_FontBox"));
    m_fontSize = new QLineEdit(page);
    m_fontSize->setObjectName(QStringLiteral("databasefontsize_Edit"));
    // Read-only, so the size changes only through preset and the font dialog.
    m_fontSize->setReadOnly(true);
    m_fontSize->setMaximumWidth(50);
    auto* fontButton = new QPushButton(QStringLiteral("..."), page);
    fontButton->setObjectName(QStringLiteral("databasefont_Button"));
    fontButton->setToolTip(QStringLiteral("select the database font"));
    connect(fontButton, &QPushButton::clicked, this, &Toptionsform::chooseFont);
    fontRow->addWidget(m_fontBox, 1);
    fontRow->addWidget(m_fontSize);
    fontRow->addWidget(fontButton);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("marked line background colour:"), colourRow);
    form->addRow(QStringLiteral("Database font:"), fontRow);
    layout->addLayout(form);
    layout->addStretch(1);
    return page;
}

// Makes the given colour the current one and updates the index and the sample with it. Used both
// for presetting and for a colour picked in the dialog.
void Toptionsform::selectColour(Color colour) {
    const QColor wanted = toQColor(colour);
    for (int i = 0; i < m_colourBox->count(); ++i) {
        const QVariant data = m_colourBox->itemData(i);
        // An unused custom entry has no valid data and is passed over; one that already holds a
        // colour can match like a named one. Comparing rgb() leaves transparency out.
        if (data.isValid() && data.value<QColor>().rgb() == wanted.rgb()) {
            m_colourBox->setCurrentIndex(i);
            m_lastColourIndex = i;
            showColourSample();
            return;
        }
    }
    // A colour without a name becomes the custom entry's colour.
    const int custom = m_colourBox->count() - 1;
    // There is one custom slot, so a second unnamed colour replaces the first.
    m_colourBox->setItemData(custom, wanted);
    m_colourBox->setItemIcon(custom, colourIcon(wanted));
    m_colourBox->setCurrentIndex(custom);
    m_lastColourIndex = custom;
    showColourSample();
}

// Reads the current entry's data, so the index must be set before the call.
void Toptionsform::showColourSample() {
    QPalette palette = m_colourSample->palette();
    palette.setColor(QPalette::Window, m_colourBox->currentData().value<QColor>());
    m_colourSample->setPalette(palette);
}

// Starts the font dialog from the family and size shown and writes both back on acceptance. Style
// choices such as bold are not carried into the settings, as collect takes only family and size.
void Toptionsform::chooseFont() {
    QFont font(m_fontBox->currentFont().family());
    font.setPointSize(StrToIntDefTrim(utf8Bytes(m_fontSize->text()), 8));
    bool accepted = false;
    const QFont chosen =
        QFontDialog::getFont(&accepted, font, this, QStringLiteral("Database font"));
    if (!accepted)
        return;
    m_fontBox->setCurrentFont(chosen);
    m_fontSize->setText(QString::number(chosen.pointSize()));
}

// Fills the widgets without touching the settings. An action number outside its list is clamped:
// for the four mouse click choices, 9 becomes 3 and -1 becomes 0.
void Toptionsform::preset(const MainSettings& settings, Color markedColor) {
    for (std::size_t i = 0; i < m_actions.size(); ++i)
        m_actions[i]->setCurrentIndex(
            std::clamp(settings.*kActionRows[i].setting, 0, m_actions[i]->count() - 1));
    selectColour(markedColor);
    m_fontBox->setCurrentFont(QFont(utf8String(settings.DatabaseFontName)));
    m_fontSize->setText(QString::number(settings.DatabaseFontSize));
}

// The reverse of preset: each box's index is stored as the action number. It overwrites its
// arguments, so a caller that needs the former values must copy them first.
void Toptionsform::collect(MainSettings& settings, Color& markedColor) const {
    for (std::size_t i = 0; i < m_actions.size(); ++i)
        settings.*kActionRows[i].setting = m_actions[i]->currentIndex();
    markedColor = fromQColor(m_colourBox->currentData().value<QColor>());
    settings.DatabaseFontName = utf8Bytes(m_fontBox->currentFont().family());
    settings.DatabaseFontSize = StrToIntDefTrim(utf8Bytes(m_fontSize->text()), 8);
}

bool Toptionsform::ShowOptions(MainSettings& settings, DatabaseGridView& games,
                               DatabaseGridView& directories) {
    // The games table supplies the marked colour that is shown, not settings.MarkedLineColor.
    const Color oldColour = games.databaseGrid().MarkedColor();
    preset(settings, oldColour);
    if (exec() != QDialog::Accepted)
        return false;
    // The applications page has its own save, since collect doesn't cover its associations.
    m_executionOptions->save();
    // Copied before collect overwrites the name; the loop below needs it to tell whether the
    // family changed.
    const std::string oldFont = settings.DatabaseFontName;
    Color colour = oldColour;
    collect(settings, colour);
    settings.MarkedLineColor = static_cast<int>(colour);
    for (DatabaseGridView* view : {&games, &directories}) {
        if (colour != oldColour)
            view->databaseGrid().setMarkedColor(colour);
        // Starts from the view's own font, so its other attributes stay, and so does its family
        // unless another name was chosen.
        QFont font = view->font();
        if (settings.DatabaseFontName != oldFont)
            font.setFamily(utf8String(settings.DatabaseFontName));
        // A size of 0 or less can't be used as a point size and is replaced by 8 for the view; the
        // setting itself keeps its value.
        font.setPointSize(settings.DatabaseFontSize > 0 ? settings.DatabaseFontSize : 8);
        view->setFont(font);
        // The row height follows the new font with 11 pixels to spare: a font 17 pixels high gives
        // rows of 28. It is set before applyLayout.
        view->databaseGrid().setDefaultRowHeight(QFontMetrics(font).height() + 11);
        view->applyLayout();
    }
    return true;
}
