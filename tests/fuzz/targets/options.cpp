// The option parser over any command line; the input holds the arguments
// separated by NUL bytes.
#include <cstring>

#include "FuzzInput.h"
#include "frontend/OptionParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> words{"qvts"};
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (!word.empty())
        words.push_back(word);

    // The parser wipes password texts in place, so each argument is a buffer of its own.
    std::vector<std::vector<char>> buffers;
    for (const std::string& w : words)
        buffers.emplace_back(w.c_str(), w.c_str() + w.size() + 1);
    std::vector<char*> argv;
    for (std::vector<char>& b : buffers)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    CommandLineOptions options;
    if (parseOptions(static_cast<int>(words.size()), argv.data(), options, discardedOutput()) == 0) {
        (void)givenSwitchNames(options);
        (void)modcodSwitchText(options.modcod);
    }
    for (const std::string& w : words) {
        int32_t value = 0;
        (void)readInteger(w.c_str(), value);
        (void)decimalArgumentValue(w);
        (void)autoBaseArgumentValue(w, value);
    }
    return 0;
}
