#pragma once
// Reading a tile value: 0 empty, 1 to 99 a hero of that tier, 100 to 199 a box kind, 200 to 299 an enemy
// (entry value - 200 of the battle state's enemy list), 1000 and more the locked form of value - 1000.
// Cell index = column + 4 x row, row 0 at the top, column 0 at the left.

namespace tile {

inline constexpr int kLocked = 1000;
inline constexpr int kBoxFirst = 100;
inline constexpr int kBoxLast = 199;
inline constexpr int kBoxMergeLast = 104;  // 105, the highest box kind, never merges
inline constexpr int kEnemyFirst = 200;
inline constexpr int kEnemyLast = 299;

constexpr bool IsLocked(int v) {
    return v >= kLocked;
}
constexpr int Unlocked(int v) {
    return v >= kLocked ? v - kLocked : v;
}
constexpr bool IsHero(int v) {
    return v >= 1 && v < kBoxFirst;
}
constexpr bool IsBox(int v) {
    return v >= kBoxFirst && v <= kBoxLast;
}
constexpr bool IsEnemy(int v) {
    return v >= kEnemyFirst && v <= kEnemyLast;
}

}  // namespace tile
