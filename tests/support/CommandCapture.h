#pragma once

// Takes the texts of the command implementations and stands in for the
// password prompts, for as long as it lives.

#include <deque>
#include <string>

#include "frontend/CommandConsole.h"

class CommandCapture {
public:
    CommandCapture()
    {
        output().clear();
        answers().clear();
        prompts().clear();
        setCommandOutputSink(append);
        setPasswordReader(answer);
    }
    ~CommandCapture()
    {
        setCommandOutputSink(nullptr);
        setPasswordReader(nullptr);
    }
    CommandCapture(const CommandCapture&) = delete;
    CommandCapture& operator=(const CommandCapture&) = delete;

    // Everything printed so far; cleared by take().
    const std::string& text() const { return output(); }
    std::string take()
    {
        std::string taken;
        taken.swap(output());
        return taken;
    }

    // Answers for the next prompts, in order; "" once they run out.
    void answerPrompts(std::initializer_list<std::string> lines) { answers().insert(answers().end(), lines); }
    // The prompts shown so far, in order.
    const std::deque<std::string>& promptsShown() const { return prompts(); }

private:
    static std::string& output()
    {
        static std::string text;
        return text;
    }
    static std::deque<std::string>& answers()
    {
        static std::deque<std::string> lines;
        return lines;
    }
    static std::deque<std::string>& prompts()
    {
        static std::deque<std::string> shown;
        return shown;
    }
    static void append(const char* text, std::size_t length) { output().append(text, length); }
    static std::string answer(const char* prompt)
    {
        prompts().push_back(prompt);
        if (answers().empty()) {
            return std::string();
        }
        std::string line = answers().front();
        answers().pop_front();
        return line;
    }
};
