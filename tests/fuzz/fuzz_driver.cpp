// The corpus driver that runs a fuzz target in `make test`, without libFuzzer: every input
// of the target's corpus, then a fixed number of mutations of them drawn from a seeded
// generator, so that every run tries the same inputs and a failure reproduces. The target
// itself stops the run when a property fails; the driver then names the input that did it
// and writes it to a file, to be added to the corpus once the fault is fixed.
//
//   fuzz_levels CORPUS_DIR [--mutations N] [--seed S] [--max-bytes B]
//   fuzz_levels FILE...       (runs exactly those inputs, as libFuzzer would)
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_target.h"

namespace {

namespace fs = std::filesystem;

// splitmix64: a small generator with a fixed algorithm, so a seed means the same draws
// everywhere.
class Generator {
  public:
    explicit Generator(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    /// A number from [0, n); 0 when n is 0.
    std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(Next() % n); }

  private:
    uint64_t state_;
};

// Pieces that the game's readers treat specially: the structure of JSON and of the store's
// rows, numbers at the edges of the types the game keeps, and bytes that a message must not
// pass on.
const std::vector<std::string>& Tokens() {
    static const std::vector<std::string> tokens = {
        "{",
        "}",
        "[",
        "]",
        "\"",
        ":",
        ",",
        "\\",
        "\\u0000",
        "\\u001b",
        "\\ud800",
        "\n",
        "\t",
        "\r\n",
        std::string(1, '\0'),
        "\x1b[2J",
        "\xff",
        "\xc3",
        "\xe2\x80\xae",
        "\xc2\x9b",
        "null",
        "true",
        "false",
        "0",
        "-0",
        "1",
        "-1",
        "2147483647",
        "2147483648",
        "-2147483648",
        "-2147483649",
        "4294967296",
        "9223372036854775807",
        "18446744073709551616",
        "1e308",
        "1e400",
        "-1e400",
        "3.4028235e38",
        "3.5e38",
        "1e-45",
        "1e-50",
        "0.5",
        "NaN",
        "Infinity",
        std::string(40, '['),
        std::string(40, '{'),
        std::string(40, ']'),
        "\"levelIndex\"",
        "\"lengthGround\"",
        "\"maxBlocks\"",
        "\"minBlocks\"",
        "\"gemPercent\"",
        "\"playerSpeed\"",
        "\"groups\"",
        "\"body\"",
        "\"bodyname\"",
        "\"price\"",
        "\"shape\"",
        "\"size\"",
        "\"color\"",
        "\"body1\"",
        "\"frame\"",
        "\"pointer\"",
        "\"tap\"",
        "\"key\"",
        "\"down\"",
        "\"move\"",
        "\"x\"",
        "t:",
        "i:",
        "r:",
        "b:",
        "n",
        "\t",
        "level",
        "gem",
    };
    return tokens;
}

std::string Mutate(std::string input, const std::vector<std::string>& corpus, Generator& g) {
    const int steps = 1 + static_cast<int>(g.Below(4));
    for (int step = 0; step < steps; ++step) {
        const std::size_t at = g.Below(input.size() + 1);
        switch (g.Below(7)) {
            case 0:  // flip a bit
                if (!input.empty()) input[g.Below(input.size())] ^= char(1 << g.Below(8));
                break;
            case 1:  // a byte of any value
                if (!input.empty()) input[g.Below(input.size())] = char(g.Below(256));
                break;
            case 2:  // a token
            case 3:
                input.insert(at, Tokens()[g.Below(Tokens().size())]);
                break;
            case 4:  // cut a piece out
                input.erase(at, g.Below(input.size() - at + 1) % 64);
                break;
            case 5: {  // repeat a piece of the input in place
                const std::size_t length =
                    g.Below(std::min<std::size_t>(input.size() - at, 64) + 1);
                const std::string piece = input.substr(at, length);
                for (std::size_t n = 1 + g.Below(8); n > 0; --n)
                    input.insert(at, piece);
                break;
            }
            default: {  // this input's head on another one's tail
                const std::string& other = corpus[g.Below(corpus.size())];
                input = input.substr(0, at) + other.substr(g.Below(other.size() + 1));
                break;
            }
        }
    }
    return input;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs one input; written to a file first, so that the input that stops the run is kept.
void Run(const std::string& input, const std::string& keepAt) {
    std::ofstream(keepAt, std::ios::binary | std::ios::trunc) << input;
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

bool ReadNumber(const char* text, uint64_t& out) {
    const char* end = text + std::strlen(text);
    const auto r = std::from_chars(text, end, out);
    return r.ec == std::errc() && r.ptr == end;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> paths;
    uint64_t mutations = 0, seed = 1, maxBytes = 64 * 1024;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        uint64_t* number = a == "--mutations"   ? &mutations
                           : a == "--seed"      ? &seed
                           : a == "--max-bytes" ? &maxBytes
                                                : nullptr;
        if (number) {
            if (i + 1 >= argc || !ReadNumber(argv[++i], *number)) {
                std::fprintf(stderr, "fuzz: %s needs a whole number\n", a.c_str());
                return 2;
            }
        } else {
            paths.push_back(a);
        }
    }
    std::vector<std::string> corpus;
    for (const std::string& path : paths) {
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(path))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());  // the same order everywhere
            for (const fs::path& file : files)
                corpus.push_back(ReadAll(file));
        } else if (fs::is_regular_file(path, ec)) {
            corpus.push_back(ReadAll(path));
        } else {
            std::fprintf(stderr, "fuzz: no corpus at %s\n", path.c_str());
            return 2;
        }
    }
    if (corpus.empty()) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR|FILE... [--mutations N] [--seed S]\n", argv[0]);
        return 2;
    }
    const std::string keepAt = fs::path(argv[0]).filename().string() + ".last-input";
    for (const std::string& input : corpus)
        Run(input, keepAt);
    Generator g(seed);
    for (uint64_t i = 0; i < mutations; ++i) {
        std::string input = Mutate(corpus[g.Below(corpus.size())], corpus, g);
        if (input.size() > maxBytes) input.resize(maxBytes);
        Run(input, keepAt);
    }
    std::remove(keepAt.c_str());
    std::printf("fuzz: %zu corpus inputs and %llu mutations, seed %llu: no fault\n", corpus.size(),
                static_cast<unsigned long long>(mutations), static_cast<unsigned long long>(seed));
    return 0;
}
