// The seeded generator that draws the data of fixture and demo shops: one
// seed gives the same draws, in the same order, on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace pos::testing {

class Gen {
 public:
  explicit Gen(uint64_t seed) : rng_(seed) {}
  // A number from 0 to n - 1.
  uint64_t below(uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n - 1)(rng_); }
  // True `percent` times in a hundred.
  bool chance(int percent) { return below(100) < static_cast<uint64_t>(percent); }
  template <class T, std::size_t N>
  const T& pick(const T (&a)[N]) {
    return a[below(N)];
  }
  template <class C>
  const auto& pickFrom(const C& c) {
    return c[below(c.size())];
  }
  // `n` decimal digits.
  std::string digits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + below(10));
    return s;
  }
  std::mt19937_64& rng() { return rng_; }

 private:
  std::mt19937_64 rng_;
};

}  // namespace pos::testing
