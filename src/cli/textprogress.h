#pragma once
// The progress of a long operation as a text bar on standard error, redrawn in
// place; nothing at all when standard error is not a terminal (a pipe or a
// file gets no bar).

#include "engine/progress.h"

#include <cstdio>
#include <string>

class TextProgress final : public Progress {
public:
    // Draws on stream when it is a terminal, or always when force is set.
    explicit TextProgress(std::FILE* stream = stderr, bool force = false);

    void Start(int maximum, const std::string& caption, bool stoppable) override;
    void SetPosition(int position) override;
    bool Stopped() override { return false; }
    void Finish() override;

    // The line drawn for a percentage: "caption [#####.....]  50 %".
    static std::string line(const std::string& caption, int percent);

private:
    std::FILE* m_stream;
    bool m_enabled;
    std::string m_caption;
    int m_maximum = 0;
    int m_shownPercent = -1;
};
