/*
 * Keeps the list of timed text messages that are shown over the score. Showing a message appends
 * an entry that starts fully transparent and returns its id. Advancing the list with the current
 * clock time drops expired entries, sets the opacity of the others and tells the caller whether
 * anything changed.
 */
#include "renderer/kvrendererimpl.h"

#include "renderer/kvrenderer.h"

#include <algorithm>

namespace {

// Ids of timed messages, shared by every renderer.
int g_nextMessageId = 0;

} // namespace

int KVRendererImpl::showMessage(const QString& text, int durationMs, const QString& link)
{
    auto message = std::make_unique<TimedMessage>();
    message->id = g_nextMessageId++;
    message->text = text;
    message->startTime = int(m_clock.elapsed());
    message->durationMs = durationMs;
    message->opacity = 0.0f;
    message->link = link;
    m_messages.push_back(std::move(message));
    return m_messages.back()->id;
}

bool KVRendererImpl::advanceMessages(int now)
{
    bool changed = false;
    for (auto it = m_messages.begin(); it != m_messages.end();) {
        TimedMessage& message = **it;
        const int age = now - message.startTime;
        // A negative duration never expires, and a duration of 0 lasts only until the clock has
        // moved past the start time.
        if (message.durationMs >= 0 && age > message.durationMs) {
            it = m_messages.erase(it);
            changed = true;
            continue;
        }
        float opacity = 1.0f;
        if (message.durationMs > 0) {
            // Fades take a third of the display time, at most the style's transition time.
            const int fade = std::max(1, std::min(message.durationMs / 3, m_textTransitionTime));
            // With 3000 ms and a fade of 500, ages 250 and 2750 both give 0.5.
            if (age < fade)
                opacity = float(age) / float(fade);
            else if (age > message.durationMs - fade)
                opacity = 1.0f - float(age - (message.durationMs - fade)) / float(fade);
        }
        if (opacity != message.opacity) {
            message.opacity = opacity;
            changed = true;
        }
        ++it;
    }
    return changed;
}
