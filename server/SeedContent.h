#pragma once

#include <QString>

class StandinStore;

// What a fresh stand-in holds: the demo account with its person record, detections
// and medical records, the banners, the hot news, the news and knowledge articles
// of every list, and the explanation page of every test item and state. Pictures
// (banners, article pictures) are drawn once into <data>/media/.
//
// Demo account (for local runs and tests, not an account of any deployment):
//   telephone "13800000000", password "kelvura123".
namespace SeedContent {

inline constexpr const char *kDemoPhone = "13800000000";
inline constexpr const char *kDemoPassword = "kelvura123";

// Number of test item types of the explanation pages (types 0 to 11).
inline constexpr int kItemTypes = 12;

// Fills an empty store and draws the pictures; false on failure.
bool seed(StandinStore &store, const QString &mediaDir);

// Draws the pictures again when the media folder lost them.
bool ensurePictures(const QString &mediaDir);

// Name of the item of the given explanation type (0 to 11), or an empty text.
QString itemName(int type);

} // namespace SeedContent
