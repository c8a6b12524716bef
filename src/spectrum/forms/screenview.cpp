/*
 * Shows the screen composed by m_renderer in a paint box that is centred in its panel or stretched
 * over it, and owns the zoom box and commands that change it. Setters hand the new state on and
 * reach PaintScreen through RebuildScreen or LayoutScreen when a repaint is due. SetZoom and
 * SetScreenStretch can call each other, so repaints are held back by m_suppressRepaint until the
 * outermost call is done. A timer drives the flashing.
 */
#include "spectrum/forms/screenview.h"

#include "engine/textcodec.h"
#include "engine/velmora.h"
#include "ui/contexthelp.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

// The paint box: shows what the renderer composes for its size.
class ScreenView::PaintBox final : public QWidget {
public:
    explicit PaintBox(ScreenView* view) : QWidget(view), m_view(view) {
        // Tells Qt not to clear the background before each paint, as the composed picture is drawn
        // over it.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setObjectName(QStringLiteral("screens_PaintBox"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const PixelBuffer& shown = m_view->m_renderer.compose(width(), height(), m_scratch);
        QPainter painter(this);
        if (shown.isEmpty())
            return;
        painter.drawImage(0, 0, wrapImage(shown));
    }

private:
    ScreenView* m_view;
    PixelBuffer m_scratch;
};

namespace {

const char* const kZoomEntries[] = {"30 %",  "40 %",  "50 %",  "60 %",  "70 %",  "80 %",
                                    "90 %",  "100 %", "125 %", "150 %", "175 %", "200 %",
                                    "300 %", "400 %", "500 %", "600 %", "700 %", "800 %"};

// Keeps the counter raised for the life of a scope.
class CounterScope final {
public:
    // A counter lets scopes nest where a flag would not: SetScreenStretch raises it to 1 and
    // SetZoom inside it to 2, and unforced repaints stay off until the outer scope ends.
    explicit CounterScope(int& counter) : m_counter(counter) { ++m_counter; }
    ~CounterScope() { --m_counter; }

private:
    int& m_counter;
};

} // namespace

ScreenView::ScreenView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("screens_Panel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_caption = new QLabel(QStringLiteral("Extra screen:"), this);
    layout->addWidget(m_caption);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("screens_Area"));
    m_panel->setMinimumSize(64, 48);
    layout->addWidget(m_panel, 1);
    m_paintBox = new PaintBox(this);
    // The constructor needs the view for m_view, but the box has to be a child of the panel, whose
    // coordinates centrePaintBox uses.
    m_paintBox->setParent(m_panel);
    // The panel is a plain QWidget, so its resizes are caught from outside to place the paint box
    // again.
    m_panel->installEventFilter(this);

    auto makeAction = [this](const char* name, const char* caption, const char* hint, int help) {
        auto* action = new QAction(utf8String(caption), this);
        action->setObjectName(utf8String(name));
        action->setToolTip(utf8String(hint));
        action->setStatusTip(utf8String(hint));
        action->setCheckable(true);
        action->setEnabled(false);
        setHelpContext(action, help);
        return action;
    };
    m_stretchAction = makeAction("ScreenStretchAction", "stretch SCREEN$ to window size",
                                 "toggles the stretching to window size", 2150);
    m_coloursAction =
        makeAction("ScreenColoursAction", "toggle co&lours", "toggle colour attributes", 2160);
    m_coloursAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_C));
    m_gridAction =
        makeAction("ScreenGridAction", "toggle &colours grid", "toggle colour grid", 2170);
    m_gridAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_G));
    m_blinkingAction =
        makeAction("ScreenBlinkingAction", "toggle &blinking", "toggle blinking", 2180);
    m_blinkingAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_B));
    m_stretchAction->setChecked(true);
    m_coloursAction->setChecked(true);
    // Each command inverts its state through its setter.
    connect(m_stretchAction, &QAction::triggered, this, [this](bool on) { SetScreenStretch(on); });
    connect(m_coloursAction, &QAction::triggered, this, [this](bool on) { SetScreenColours(on); });
    connect(m_gridAction, &QAction::triggered, this, [this](bool on) { SetScreenGrid(on); });
    connect(m_blinkingAction, &QAction::triggered, this,
            [this](bool on) { SetScreenBlinking(on); });

    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("zoom_ComboBox"));
    m_zoomBox->setToolTip(QStringLiteral("zoom factor"));
    setHelpContext(m_zoomBox, 2150);
    for (const char* entry : kZoomEntries)
        m_zoomBox->addItem(utf8String(entry));
    // Entry 7, counted from 0, is "100 %".
    m_zoomBox->setCurrentIndex(7);
    m_zoomBox->setEnabled(false);
    // activated comes only from a choice by the user, so the setCurrentIndex call in SetZoom does
    // not lead back here.
    connect(m_zoomBox, &QComboBox::activated, this, &ScreenView::zoomChosen);

    m_blinkTimer = new QTimer(this);
    // Each tick can flip the phase once, so a full flash cycle takes 624 ms.
    m_blinkTimer->setInterval(312);
    connect(m_blinkTimer, &QTimer::timeout, this, &ScreenView::blinkTick);
    m_blinkTimer->start();

    LayoutScreen();
    ShowBlankScreen();
}

QWidget* ScreenView::paintBox() const {
    return m_paintBox;
}

void ScreenView::SetScreenData(std::string_view data) {
    m_renderer.SetScreenData(data);
    RebuildScreen(false);
}

void ScreenView::ShowBlankScreen() {
    m_renderer.ShowBlankScreen();
    RebuildScreen(false);
}

void ScreenView::RebuildScreen(bool blinkOnly) {
    bool flashing = false;
    {
        CounterScope suppress(m_suppressRepaint);
        flashing = m_renderer.rebuild();
    }
    // With blinkOnly set, only flashing cells can have changed; if the renderer reports none, the
    // repaint is saved.
    if (!blinkOnly || flashing)
        PaintScreen(false);
}

void ScreenView::PaintScreen(bool forced) {
    // Inside a CounterScope the request is dropped, not kept for later, so the code that opened
    // the scope has to ask again after it.
    if (!forced && m_suppressRepaint > 0)
        return;
    ++m_repaints;
    m_paintBox->update();
}

void ScreenView::LayoutScreen() {
    {
        CounterScope suppress(m_suppressRepaint);
        m_renderer.layout();
        if (m_renderer.stretch()) {
            // setFixedSize sets both size limits, so they must be lifted here, or the box would
            // keep its old size when stretched.
            m_paintBox->setMinimumSize(0, 0);
            m_paintBox->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        } else {
            m_paintBox->setFixedSize(m_renderer.fixedBoxWidth(), m_renderer.fixedBoxHeight());
        }
        centrePaintBox();
    }
    PaintScreen(false);
}

void ScreenView::centrePaintBox() {
    const QSize area = m_panel->size();
    if (m_renderer.stretch()) {
        m_paintBox->setGeometry(0, 0, area.width(), area.height());
        return;
    }
    const int width = m_paintBox->width();
    const int height = m_paintBox->height();
    // A box 512 wide in a panel of 800 starts at 144. One larger than the panel starts at 0, so
    // its top-left corner stays in view.
    m_paintBox->move(width < area.width() ? (area.width() - width) / 2 : 0,
                     height < area.height() ? (area.height() - height) / 2 : 0);
}

bool ScreenView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_panel && event->type() == QEvent::Resize)
        centrePaintBox();
    return QWidget::eventFilter(watched, event);
}

void ScreenView::SetZoom(int percentage) {
    // Unreadable entries (read as -1) leave the zoom alone.
    if (percentage == m_renderer.zoom() || percentage < 1)
        return;
    {
        CounterScope suppress(m_suppressRepaint);
        m_renderer.SetZoom(percentage);
        if (m_stretchAction->isEnabled())
            m_zoomBox->setEnabled(true);
        // A percentage that is not in the list, such as 110, makes findText return -1, which
        // leaves the box without a selection.
        m_zoomBox->setCurrentIndex(
            m_zoomBox->findText(QString::number(percentage) + QStringLiteral(" %")));
        // Any zoom but 100 ends stretching. 100 is left out because SetScreenStretch(true) itself
        // calls SetZoom(100) and would be undone by it.
        if (percentage != 100)
            SetScreenStretch(false);
        LayoutScreen();
    }
    PaintScreen(false);
}

void ScreenView::SetScreenStretch(bool on) {
    m_stretchAction->setChecked(on);
    {
        CounterScope suppress(m_suppressRepaint);
        m_renderer.setStretch(on);
        LayoutScreen();
        if (on)
            SetZoom(100);
        // Comes after SetZoom, which may just have enabled the box; while stretching is on it has
        // to be off.
        m_zoomBox->setEnabled(!on && m_stretchAction->isEnabled());
    }
    RebuildScreen(false);
}

void ScreenView::SetScreenGrid(bool on) {
    m_gridAction->setChecked(on);
    m_renderer.setGrid(on);
    RebuildScreen(false);
}

void ScreenView::SetScreenColours(bool on) {
    m_coloursAction->setChecked(on);
    m_renderer.setColours(on);
    RebuildScreen(false);
}

void ScreenView::SetScreenBlinking(bool on) {
    m_blinkingAction->setChecked(on);
    // The renderer is not told of this setting: blinkTick reads the check mark and flips the
    // phase.
    RebuildScreen(true);
}

void ScreenView::ToggleFlashPhase() {
    m_renderer.setFlashPhase(!m_renderer.flashPhase());
    RebuildScreen(true);
}

void ScreenView::blinkTick() {
    // The second condition allows one more flip after blinking is turned off or the window hidden,
    // so the screen does not stay in its flashed phase.
    if ((m_shownInToolWindow && m_blinkingAction->isChecked()) || m_renderer.flashPhase())
        ToggleFlashPhase();
}

void ScreenView::zoomChosen(int index) {
    {
        CounterScope suppress(m_suppressRepaint);
        const std::string text = utf8Bytes(m_zoomBox->itemText(index));
        // "125 %" is cut at the blank and read as 125; unreadable text gives -1, which SetZoom
        // ignores.
        SetZoom(StrToIntDefTrim(text.substr(0, text.find(' ')), -1));
    }
    RebuildScreen(false);
}

void ScreenView::setCommandsEnabled(bool enabled) {
    for (QAction* action : {m_stretchAction, m_coloursAction, m_gridAction, m_blinkingAction})
        action->setEnabled(enabled);
    // The zoom box has a use only at a fixed size, so enabling the commands leaves it off while
    // stretching is on.
    m_zoomBox->setEnabled(enabled && !m_renderer.stretch());
}
