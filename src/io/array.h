// Fixed-size arrays indexed from 1, first index varying fastest, with every
// index checked. Tables read like the tables they implement:
//   Arr2<float, 50, 10> lamcru;  lamcru(j, iw) = ...;
// A View1 is a checked window on a run of consecutive elements (a 1-D array
// or one column of a 2-D array); table searches take views so that a column
// of a cruise table and a plain vector are searched the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace quorvel {

// An index outside its array is a program fault, never a data condition:
// it unwinds to main, which reports it and stops with a failure status.
[[noreturn]] inline void index_fault(int64_t i, int64_t n) {
    throw std::out_of_range("array index " + std::to_string(i) + " outside 1.." + std::to_string(n));
}

template <class T>
struct View1 {
    T* p = nullptr;
    int32_t n = 0;  // elements reachable through the view
    T& operator()(int32_t i) const {
        if (i < 1 || i > n) index_fault(i, n);
        return p[i - 1];
    }
    int32_t size() const { return n; }
    operator View1<const T>() const { return {p, n}; }
};

template <class T>
struct View2 {
    T* p = nullptr;
    int32_t n1 = 0, n2 = 0;  // extents; first index fastest
    T& operator()(int32_t i, int32_t j) const {
        if (i < 1 || i > n1) index_fault(i, n1);
        if (j < 1 || j > n2) index_fault(j, n2);
        return p[(i - 1) + static_cast<std::ptrdiff_t>(n1) * (j - 1)];
    }
    operator View2<const T>() const { return {p, n1, n2}; }
};

template <class T, int32_t N>
struct Arr1 {
    T v[N] = {};
    T& operator()(int32_t i) {
        if (i < 1 || i > N) index_fault(i, N);
        return v[i - 1];
    }
    const T& operator()(int32_t i) const {
        if (i < 1 || i > N) index_fault(i, N);
        return v[i - 1];
    }
    static constexpr int32_t size() { return N; }
    View1<T> view() { return {v, N}; }
    View1<const T> view() const { return {v, N}; }
    operator View1<T>() { return view(); }
    operator View1<const T>() const { return view(); }
    T* data() { return v; }
    const T* data() const { return v; }
    bool operator==(const Arr1&) const = default;
};

template <class T, int32_t N1, int32_t N2>
struct Arr2 {
    T v[N1 * N2] = {};
    T& operator()(int32_t i, int32_t j) {
        if (i < 1 || i > N1) index_fault(i, N1);
        if (j < 1 || j > N2) index_fault(j, N2);
        return v[(i - 1) + N1 * (j - 1)];
    }
    const T& operator()(int32_t i, int32_t j) const {
        if (i < 1 || i > N1) index_fault(i, N1);
        if (j < 1 || j > N2) index_fault(j, N2);
        return v[(i - 1) + N1 * (j - 1)];
    }
    static constexpr int32_t size1() { return N1; }
    static constexpr int32_t size2() { return N2; }
    // Column j: elements (1..N1, j), consecutive in memory.
    View1<T> col(int32_t j) {
        if (j < 1 || j > N2) index_fault(j, N2);
        return {v + N1 * (j - 1), N1};
    }
    View1<const T> col(int32_t j) const {
        if (j < 1 || j > N2) index_fault(j, N2);
        return {v + N1 * (j - 1), N1};
    }
    View2<T> view() { return {v, N1, N2}; }
    View2<const T> view() const { return {v, N1, N2}; }
    operator View2<T>() { return view(); }
    operator View2<const T>() const { return view(); }
    T* data() { return v; }
    const T* data() const { return v; }
    bool operator==(const Arr2&) const = default;
};

template <class T, int32_t N1, int32_t N2, int32_t N3>
struct Arr3 {
    T v[N1 * N2 * N3] = {};
    T& operator()(int32_t i, int32_t j, int32_t k) {
        check(i, j, k);
        return v[(i - 1) + N1 * ((j - 1) + N2 * (k - 1))];
    }
    const T& operator()(int32_t i, int32_t j, int32_t k) const {
        check(i, j, k);
        return v[(i - 1) + N1 * ((j - 1) + N2 * (k - 1))];
    }
    // Plane k: the N1 x N2 table (1..N1, 1..N2, k).
    View2<T> page(int32_t k) {
        if (k < 1 || k > N3) index_fault(k, N3);
        return {v + N1 * N2 * (k - 1), N1, N2};
    }
    View2<const T> page(int32_t k) const {
        if (k < 1 || k > N3) index_fault(k, N3);
        return {v + N1 * N2 * (k - 1), N1, N2};
    }
    T* data() { return v; }
    const T* data() const { return v; }
    bool operator==(const Arr3&) const = default;

private:
    static void check(int32_t i, int32_t j, int32_t k) {
        if (i < 1 || i > N1) index_fault(i, N1);
        if (j < 1 || j > N2) index_fault(j, N2);
        if (k < 1 || k > N3) index_fault(k, N3);
    }
};

}  // namespace quorvel
