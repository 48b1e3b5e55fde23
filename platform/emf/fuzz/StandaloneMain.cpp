// A driver for compilers without libFuzzer: mutates each seed file with a
// fixed random sequence (bit flips, overwritten words, cut and repeated
// stretches) and runs the fuzz entry on every mutant.
//   emf_fuzz <iterations per seed> <seed file or folder>...
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<uint8_t> mutate(std::vector<uint8_t> b, std::mt19937& rng) {
    if (b.empty())
        return b;
    std::uniform_int_distribution<int> kind(0, 5);
    int steps = 1 + int(rng() % 4);
    for (int s = 0; s < steps && !b.empty(); ++s) {
        size_t at = rng() % b.size();
        switch (kind(rng)) {
        case 0: b[at] ^= uint8_t(1u << (rng() % 8)); break;
        case 1: b[at] = uint8_t(rng()); break;
        case 2: { // a word set to a value that trips size arithmetic
            static const uint32_t kValues[] = {0, 1, 4, 8, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFF, 0x10000};
            uint32_t v = kValues[rng() % (sizeof kValues / sizeof kValues[0])];
            at &= ~size_t(3);
            for (int i = 0; i < 4 && at + i < b.size(); ++i)
                b[at + i] = uint8_t(v >> (8 * i));
            break;
        }
        case 3: b.resize(at); break;
        case 4: { // repeat a stretch
            size_t len = std::min<size_t>(b.size() - at, 1 + rng() % 64);
            std::vector<uint8_t> piece(b.begin() + long(at), b.begin() + long(at + len));
            b.insert(b.begin() + long(rng() % b.size()), piece.begin(), piece.end());
            break;
        }
        default: { // remove a stretch
            size_t len = std::min<size_t>(b.size() - at, 1 + rng() % 64);
            b.erase(b.begin() + long(at), b.begin() + long(at + len));
            break;
        }
        }
    }
    return b;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <iterations per seed> <seed file or folder>...\n", argv[0]);
        return 2;
    }
    long iterations = std::strtol(argv[1], nullptr, 10);
    std::vector<std::filesystem::path> seeds;
    for (int i = 2; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file())
                    seeds.push_back(e.path());
        } else {
            seeds.push_back(p);
        }
    }
    std::mt19937 rng(20261218);
    size_t runs = 0;
    for (const auto& seed : seeds) {
        std::ifstream in(seed, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        for (long i = 0; i < iterations; ++i) {
            auto m = mutate(bytes, rng);
            LLVMFuzzerTestOneInput(m.data(), m.size());
            ++runs;
        }
    }
    std::printf("%zu mutants of %zu seeds ran\n", runs, seeds.size());
    return 0;
}
