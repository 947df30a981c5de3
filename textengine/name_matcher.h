#pragma once

// Finds which of many names occur in a stretch of text with one pass over it (an Aho-Corasick
// automaton). The trie is built from the sorted names, so the children of a node are stored
// contiguously and in byte order; the root has a full table because the scan spends most of its
// time there.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velko {

class NameMatcher {
  public:
    // `names` must be distinct and non-empty; a match reports the name's index in this vector.
    explicit NameMatcher(const std::vector<std::string_view>& names);

    std::size_t LongestName() const { return longest_; }

    // Calls found(index) for every occurrence of a name that lies wholly in text[begin, end).
    template <typename Found>
    void Scan(std::string_view text, std::size_t begin, std::size_t end, Found&& found) const {
        std::int32_t state = 0;
        for (std::size_t i = begin; i < end; ++i) {
            // At the root, bytes that begin no name leave the state as it is: skip them.
            if (state == 0 && (i = SkipToStart(text, i, end)) == end) break;
            const unsigned char c = static_cast<unsigned char>(text[i]);
            while (true) {
                const std::int32_t next = state == 0 ? root_[c] : Child(state, c);
                if (next >= 0) {
                    state = next;
                    break;
                }
                if (state == 0) break;
                state = nodes_[state].fail;
            }
            for (std::int32_t s = nodes_[state].name >= 0 ? state : nodes_[state].output; s > 0;
                 s = nodes_[s].output)
                found(static_cast<std::size_t>(nodes_[s].name));
        }
    }

  private:
    struct Node {
        std::int32_t firstChild = 0;  // index into edges_
        std::int32_t childCount = 0;
        std::int32_t fail = 0;
        std::int32_t output = 0;  // next node on the fail chain that ends a name, 0 for none
        std::int32_t name = -1;   // index of the name ending here
    };
    struct Edge {
        unsigned char byte;
        std::int32_t target;
    };

    std::int32_t Child(std::int32_t node, unsigned char c) const;

    // The first position in [i, end) whose byte begins a name; `end` when there is none.
    std::size_t SkipToStart(std::string_view text, std::size_t i, std::size_t end) const {
        const char* data = text.data();
        if (startCount_ == 1) {
            const void* found = std::memchr(data + i, starts_[0], end - i);
            return found == nullptr
                       ? end
                       : static_cast<std::size_t>(static_cast<const char*>(found) - data);
        }
#if defined(__SSE2__)
        if (startCount_ <= kVectorStarts) {
            // 16 bytes at a time against each start byte (unused slots repeat the first one).
            const __m128i s0 = _mm_set1_epi8(starts_[0]);
            const __m128i s1 = _mm_set1_epi8(starts_[1]);
            const __m128i s2 = _mm_set1_epi8(starts_[2]);
            const __m128i s3 = _mm_set1_epi8(starts_[3]);
            for (; i + 16 <= end; i += 16) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
                const __m128i hit = _mm_or_si128(
                    _mm_or_si128(_mm_cmpeq_epi8(block, s0), _mm_cmpeq_epi8(block, s1)),
                    _mm_or_si128(_mm_cmpeq_epi8(block, s2), _mm_cmpeq_epi8(block, s3)));
                const int mask = _mm_movemask_epi8(hit);
                if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
            }
        }
#endif
        while (i < end && root_[static_cast<unsigned char>(data[i])] < 0) ++i;
        return i;
    }

    std::vector<Node> nodes_;
    std::vector<Edge> edges_;
    std::array<std::int32_t, 256> root_{};
    std::size_t longest_ = 0;
    static constexpr int kVectorStarts = 4;
    int startCount_ = 0;                        // how many distinct bytes begin a name
    std::array<char, kVectorStarts> starts_{};  // the first of them (the rest repeat starts_[0])
};

}  // namespace velko
