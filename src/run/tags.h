/*
 * Gives the strings that identify objects, scenes and panels one spelling in code, with tags and
 * names in separate namespaces. The text has to match the content exactly, so a change here needs
 * the same change there. The constants are plain pointers: == between two of them compares
 * addresses, not text.
 */
#pragma once
// Tags and object names that contact tests, searches and routing use.
namespace vorsilt::tags {
inline constexpr const char* Player = "Player";
inline constexpr const char* Enemy = "Enemy";
inline constexpr const char* EnemyBullets = "EnemyBullets";
inline constexpr const char* PlayerBullets = "PlayerBullets";
inline constexpr const char* Shield = "Shield";
inline constexpr const char* DroneShield = "DroneShield";
inline constexpr const char* ScreenClear = "ScreenClear";
inline constexpr const char* Drone = "Drone";
inline constexpr const char* MagnetParticles = "MagnetParticles";
inline constexpr const char* MainCamera = "MainCamera";
}  // namespace vorsilt::tags

namespace vorsilt::names {
inline constexpr const char* EnemyLaserShot = "EnemyLaserShot";
inline constexpr const char* PlayerBombs = "PlayerBombs";
inline constexpr const char* PlayerRocket = "PlayerRocket";
inline constexpr const char* SuperPlayerMissile = "SuperPlayerMissile";
inline constexpr const char* SuperPlayerLaser = "SuperPlayerLaser";
inline constexpr const char* SuperPlayerBomb = "SuperPlayerBomb";
inline constexpr const char* GameManager = "GameManager";
// Same text as tags::Player, but this one is an object's name; the two can change independently.
inline constexpr const char* PlayerBody = "Player";  // the loss-conditions object's visible child
// Scenes and menu panels.
inline constexpr const char* sc_Menu = "sc_Menu";
inline constexpr const char* sc_Game = "sc_Game";
inline constexpr const char* sc_End = "sc_End";
}  // namespace vorsilt::names
