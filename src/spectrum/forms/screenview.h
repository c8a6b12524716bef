#pragma once
// The extra screen view: a panel holding the paint box that shows a Spectrum
// screen, with zoom, stretching, colour grid, colours off and blinking. The
// drawing itself is ScreenRenderer's (shared with shelvio-cli); this widget
// lays the paint box out, repaints it and drives the 312 ms blink timer.

#include "spectrum/zxdisplay.h"

#include <QWidget>

#include <string_view>

class QAction;
class QComboBox;
class QLabel;
class QTimer;

class ScreenView final : public QWidget {
    Q_OBJECT
public:
    explicit ScreenView(QWidget* parent = nullptr);

    // The toolbar controls: the zoom box and the four commands.
    QComboBox* zoomBox() const { return m_zoomBox; }
    QAction* stretchAction() const { return m_stretchAction; }
    QAction* coloursAction() const { return m_coloursAction; }
    QAction* gridAction() const { return m_gridAction; }
    QAction* blinkingAction() const { return m_blinkingAction; }
    QLabel* caption() const { return m_caption; }

    // Copies the 6912 bytes of a screen and redraws.
    void SetScreenData(std::string_view data);
    // Black ink on white paper everywhere.
    void ShowBlankScreen();
    // Draws every cell; repaints unless a blink-only rebuild found no flashing cell.
    void RebuildScreen(bool blinkOnly);
    // Shows the bitmap in the paint box (ignored while repaints are suppressed, unless forced).
    void PaintScreen(bool forced);
    void LayoutScreen();
    void SetZoom(int percentage);
    void SetScreenStretch(bool on);
    void SetScreenGrid(bool on);
    void SetScreenColours(bool on);
    void SetScreenBlinking(bool on);
    void ToggleFlashPhase();
    // The blink timer's tick: flips the phase while blinking is on and the view
    // can be seen, or to bring a flipped phase back.
    void blinkTick();
    // Enables the zoom box (stretch off only) and the four commands, or disables them.
    void setCommandsEnabled(bool enabled);
    // The blink timer only flips the phase while this says the view can be seen.
    void setShownInToolWindow(bool shown) { m_shownInToolWindow = shown; }

    const ScreenRenderer& renderer() const { return m_renderer; }
    int zoom() const { return m_renderer.zoom(); }
    QWidget* paintBox() const;
    QTimer* blinkTimer() const { return m_blinkTimer; }
    // How often the paint box was asked to repaint (for tests and benchmarks).
    int repaintCount() const { return m_repaints; }

protected:
    // The paint box is centred again whenever its panel changes size.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class PaintBox;
    void centrePaintBox();
    void zoomChosen(int index);

    ScreenRenderer m_renderer;
    PaintBox* m_paintBox = nullptr;
    QWidget* m_panel = nullptr;
    QLabel* m_caption = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QAction* m_stretchAction = nullptr;
    QAction* m_coloursAction = nullptr;
    QAction* m_gridAction = nullptr;
    QAction* m_blinkingAction = nullptr;
    QTimer* m_blinkTimer = nullptr;
    int m_suppressRepaint = 0;
    int m_repaints = 0;
    bool m_shownInToolWindow = true;
};
