#pragma once
// The "File contents" tool window: the blocks of the current line's file (a
// tape's blocks, a snapshot's memory pages, a disk's files) with a small icon
// for each kind. Choosing a block that holds a screen asks for it to be shown
// in the screen pane.

#include "spectrum/tapereader.h"

#include <QDockWidget>

#include <memory>

class QTreeWidget;
class QLabel;
struct SpectrumContents;

class FileContentsDock final : public QDockWidget {
    Q_OBJECT
public:
    explicit FileContentsDock(QWidget* parent = nullptr);

    // Shows the blocks of contents (none: an empty list); file names the file
    // for the caption line, problem says why it was read only in part or not
    // at all.
    void showContents(std::shared_ptr<const SpectrumContents> contents, const QString& file,
                      const QString& problem);
    const std::shared_ptr<const SpectrumContents>& contents() const { return m_contents; }
    QTreeWidget& blockList() const { return *m_list; }

Q_SIGNALS:
    // A block holding a screen was chosen.
    void screenChosen(const ScreenBytes& screen, const QString& origin);

private:
    void currentBlockChanged();

    QTreeWidget* m_list = nullptr;
    QLabel* m_caption = nullptr;
    std::shared_ptr<const SpectrumContents> m_contents;
    QString m_file;
};
