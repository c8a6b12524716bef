/*
 * Draws a percentage bar repeatedly over the same line of a stream. Start resets the state and
 * asks for position 0, SetPosition redraws only when the whole percentage changes, and Finish ends
 * the line. Whether anything is drawn is settled once, in the constructor.
 */
#include "cli/textprogress.h"

#include <algorithm>
#include <unistd.h>

namespace {

constexpr int kBarWidth = 30;

} // namespace

TextProgress::TextProgress(std::FILE* stream, bool force)
    : m_stream(stream), m_enabled(force || isatty(fileno(stream)) == 1) {}

std::string TextProgress::line(const std::string& caption, int percent) {
    percent = std::clamp(percent, 0, 100);
    // Rounds down: 50 gives 15 of the 30 marks and 99 gives 29, so the bar is full only at 100.
    const int filled = percent * kBarWidth / 100;
    char number[8];
    std::snprintf(number, sizeof number, "%3d %%", percent);
    return caption + " [" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " + number;
}

void TextProgress::Start(int maximum, const std::string& caption, bool) {
    m_caption = caption;
    m_maximum = maximum;
    // -1 means no bar is on the line, which also lets Finish skip its newline.
    m_shownPercent = -1;
    SetPosition(0);
}

void TextProgress::SetPosition(int position) {
    if (!m_enabled)
        return;
    const int percent = progressPercent(position, m_maximum);
    if (percent == m_shownPercent)
        return;
    m_shownPercent = percent;
    // The caption stays the same and the number is padded to three places, so each line covers the
    // last one completely.
    std::fprintf(m_stream, "\r%s", line(m_caption, percent).c_str());
    std::fflush(m_stream);
}

void TextProgress::Finish() {
    if (!m_enabled || m_shownPercent < 0)
        return;
    std::fputs("\n", m_stream);
    std::fflush(m_stream);
    m_shownPercent = -1;
}
