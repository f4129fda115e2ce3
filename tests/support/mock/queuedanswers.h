#pragma once
// Answers the window's message boxes in place of a person: each question
// takes the next queued answer. A question with no answer queued, or an answer
// left over, means the test did not meet the boxes it expected; settled()
// says so and starts afresh, and the tests check it in cleanup().

#include "screen/messagebox.h"

#include <QList>
#include <QString>

class QueuedAnswers final : public Dialogs {
public:
    bool ask(QWidget*, const QString& text) override {
        ++shown;
        lastText = text;
        if (m_answers.isEmpty()) {
            ++m_unanswered;
            return false; // the cautious answer: the sale is kept
        }
        return m_answers.takeFirst();
    }
    void tell(QWidget*, const QString& text) override {
        ++shown;
        lastText = text;
    }

    void answerNext(bool yes) { m_answers.append(yes); }

    // True when every queued answer was used and every question had one; resets.
    bool settled() {
        const bool ok = m_answers.isEmpty() && m_unanswered == 0;
        m_answers.clear();
        m_unanswered = 0;
        return ok;
    }

    int shown = 0;
    QString lastText;

private:
    QList<bool> m_answers;
    int m_unanswered = 0;
};
