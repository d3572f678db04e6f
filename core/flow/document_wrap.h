// Which objects of a page text flows around, as wrap outlines: the body frames flow around the
// page's other top-level objects (by outline or by box, with per-object margins), the frames of
// a text-wrap group around the group's other members, and a laid-out list of objects around
// the objects it is given. A frame turns the outlines into obstacles of its own text area
// (document_frame.h).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "model/document.h"

namespace document {

// The seqs of the top-level objects, in order, that are not excluded (all of them when nothing
// is); group members are not listed apart.
std::vector<std::uint32_t> body_wrap_seqs(std::span<const Object> objects, std::span<const std::uint32_t> excluded);

// The outlines body frames flow around: of each object whose seq is in `wrap_seqs` (body
// frames excepted), its bounding box when its seq is in `box_seqs`, else its outlines; the
// first margin entry for its seq is added to their margins.
std::vector<WrapOutline> body_obstacles_cfg(std::span<const Object> objects,
                                            std::span<const std::uint32_t> wrap_seqs,
                                            std::span<const std::uint32_t> box_seqs,
                                            std::span<const WrapMargin> margins);

// The outlines of the listed objects, body frames excepted; no boxes, no extra margins.
std::vector<WrapOutline> body_obstacles(std::span<const Object> objects, std::span<const std::uint32_t> seqs);

// Outlines kept between calls, shared so that a caller may hold them while later calls keep
// others.
using KeptOutlines = std::shared_ptr<const std::vector<WrapOutline>>;

// body_obstacles_cfg of the objects not excluded, made again only when something they depend
// on changed (an object's geometry, stroke or kind, the object list, the exclusions, boxes or
// margins): the page pass asks for them every frame, and an idle page makes nothing.
KeptOutlines kept_body_obstacles(std::span<const Object> objects, std::span<const std::uint32_t> excluded,
                                 std::span<const std::uint32_t> box_seqs, std::span<const WrapMargin> margins);

// The outlines of a text-wrap group's members other than its paragraph frames: their bounding
// boxes when the group asks for boxes, else their outlines. The group's margins are added by
// the frames that flow around them.
std::vector<WrapOutline> wrap_group_obstacles(const Group& group);

// wrap_group_obstacles, made again only when the group's members or wrap_box changed.
KeptOutlines kept_group_obstacles(const Group& group);

}  // namespace document
