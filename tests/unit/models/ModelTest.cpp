#include "models/Model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/unit/models/ModelFiles.h"

namespace {

// A triangle (0,0,0) (2,0,0) (0,2,0) with normals +z, as 6 floats per vertex.
std::vector<float> Triangle(float dx = 0, float dy = 0, float dz = 0) {
  return {0 + dx, 0 + dy, 0 + dz, 0, 0, 1, 2 + dx, 0 + dy, 0 + dz, 0, 0, 1,
          0 + dx, 2 + dy, 0 + dz, 0, 0, 1};
}

Model Parsed(const std::vector<uint8_t>& file) {
  Model m;
  std::string why;
  EXPECT_EQ(m.Parse(file.data(), file.size(), &why), kModelOk) << why;
  return m;
}

TEST(ModelTest, WeldedAndUnweldedMeshes) {
  struct Case {
    const char* what;
    size_t v, t;
    bool unwelded;
  };
  const Case cases[] = {
      {"no texture coordinates", 3, 0, false},
      {"fewer coordinates than vertices", 4, 3, false},
      {"as many coordinates as vertices", 3, 3, true},
      {"more coordinates than vertices", 3, 5, true},
  };
  for (const Case& c : cases) {
    EmdMesh mesh;
    for (size_t i = 0; i < c.v; ++i) {
      mesh.vertices.insert(mesh.vertices.end(), {float(i), float(10 * i), 0, 0, 1, 0});
    }
    for (size_t i = 0; i < c.t; ++i) mesh.texCoords.insert(mesh.texCoords.end(), {0.1f * i, 0.5f});
    mesh.positionIndices = {0, 1, 2, 2, 1, 0};
    if (c.t) mesh.textureIndices = {uint32_t(c.t - 1), 1, 0, 2, 0, 1};
    Model m;
    const std::vector<uint8_t> file = WriteEmd({}, {mesh});
    ASSERT_EQ(m.Parse(file.data(), file.size()), kModelOk) << c.what;
    const ModelMesh& me = m.Mesh(0);
    EXPECT_EQ(me.unwelded, c.unwelded) << c.what;
    EXPECT_EQ(me.gpuVertexCount, c.unwelded ? c.t : c.v) << c.what;
    EXPECT_EQ(me.gpuVertices.size(), me.gpuVertexCount) << c.what;
    ASSERT_EQ(me.gpuIndices.size(), 6u) << c.what;
    for (size_t k = 0; k < 6; ++k) {
      const uint32_t p = mesh.positionIndices[k];
      const uint32_t t = c.t ? mesh.textureIndices[k] : 0;
      const uint16_t g = me.gpuIndices[k];
      EXPECT_EQ(g, c.unwelded ? t : p) << c.what;
      // A GPU vertex shows the position of the last corner naming it; unwelded ones also
      // their own coordinate.
      uint32_t shown = p;
      for (size_t later = 0; later < 6; ++later) {
        if (c.unwelded && mesh.textureIndices[later] == g) shown = mesh.positionIndices[later];
      }
      EXPECT_EQ(me.gpuVertices[g].x, float(shown)) << c.what;
      EXPECT_EQ(me.gpuVertices[g].y, float(10 * shown)) << c.what;
      EXPECT_EQ(me.gpuVertices[g].ny, 1.0f) << c.what;
      EXPECT_EQ(me.gpuVertices[g].colour, 0xFFFFFFFFu) << c.what;
      if (c.unwelded) {
        EXPECT_FLOAT_EQ(me.gpuVertices[g].u, 0.1f * t) << c.what;
      }
    }
    if (c.t == 0) {
      EXPECT_EQ(me.gpuVertices[2].u, 0.0f);
    }
  }
  // Welded: a later corner's coordinate wins (vertex 0 is named by corners 0 and 5).
  EmdMesh w;
  w.vertices = Triangle();
  w.vertices.insert(w.vertices.end(), {5, 5, 5, 0, 0, 1});
  w.texCoords = {0.25f, 0, 0.75f, 0};
  w.positionIndices = {0, 1, 2, 2, 1, 0};
  w.textureIndices = {0, 0, 0, 0, 0, 1};
  const Model m = Parsed(WriteEmd({}, {w}));
  EXPECT_EQ(m.Mesh(0).gpuVertices[0].u, 0.75f);
  EXPECT_EQ(m.Mesh(0).gpuVertices[3].x, 5.0f);  // named by no face, still the file's vertex
}

TEST(ModelTest, AlphaFlagByTheLastCharacterOfThePath) {
  struct Case {
    const char* name;
    bool alpha;
  };
  const Case cases[] = {{"leaf.TGA", true}, {"leaf.tga", true}, {"rock.jpg", false},
                        {"rock.bmp", false}, {"fin.dds", true},  {"sails", true},
                        {"SAILS", true},     {"", false},        {"a.tgaX", false}};
  for (const Case& c : cases) {
    EmdMesh mesh;
    mesh.material = 0;
    mesh.vertices = Triangle();
    mesh.positionIndices = {0, 1, 2};
    const Model m = Parsed(WriteEmd({c.name}, {mesh}));
    EXPECT_EQ(m.Mesh(0).alpha, c.alpha) << c.name;
    EXPECT_EQ(std::string(m.Material(0).texturePath), std::string("Texture\\") + c.name);
    EXPECT_EQ(m.Material(0).textureHandle, -1);
  }
  EmdMesh none;
  none.vertices = Triangle();
  const Model m = Parsed(WriteEmd({"x.tga"}, {none}));
  EXPECT_FALSE(m.Mesh(0).alpha);
}

TEST(ModelTest, MaterialNamesOfAnyLengthUpToThePathLimit) {
  // Each record is 40 + L + 1 bytes: the meshes after them parse only if that holds.
  EmdMesh mesh;
  mesh.material = 3;
  mesh.vertices = Triangle();
  mesh.positionIndices = {0, 1, 2};
  const std::string longest(119, 'n');  // "Texture\" + 119 = 127 characters
  const Model m = Parsed(WriteEmd({"", "a", "bark.jpg", longest}, {mesh}));
  ASSERT_EQ(m.MaterialCount(), 4);
  EXPECT_STREQ(m.Material(1).texturePath, "Texture\\a");
  EXPECT_EQ(std::string(m.Material(3).texturePath), "Texture\\" + longest);
  EXPECT_EQ(m.Mesh(0).materialIndex, 3);
  EXPECT_EQ(m.Mesh(0).vertexCount, 3);
  Model tooLong;
  const std::vector<uint8_t> file = WriteEmd({longest + "x"}, {mesh});
  EXPECT_EQ(tooLong.Parse(file.data(), file.size()), kModelFail);
}

TEST(ModelTest, BoundsNormalisingMatrixAndRadiusScale) {
  EmdMesh a, b;
  a.vertices = Triangle();                // x 0..2, y 0..2, z 0
  b.vertices = Triangle(-4, 1, 3);        // x -4..-2, y 1..3, z 3
  a.positionIndices = b.positionIndices = {0, 1, 2};
  Model m = Parsed(WriteEmd({}, {a, b}));
  EXPECT_EQ(m.BoundsMin()[0], -4.0f);
  EXPECT_EQ(m.BoundsMin()[1], 0.0f);
  EXPECT_EQ(m.BoundsMin()[2], 0.0f);
  EXPECT_EQ(m.BoundsMax()[0], 2.0f);
  EXPECT_EQ(m.BoundsMax()[1], 3.0f);
  EXPECT_EQ(m.BoundsMax()[2], 3.0f);
  EXPECT_EQ(m.Mesh(1).centre[0], -3.0f);
  EXPECT_EQ(m.Mesh(1).centre[1], 2.0f);
  EXPECT_FLOAT_EQ(m.Mesh(0).radius, std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(m.RadiusScale(), 1.0f);
  // Scale 1: the box is centred on the origin.
  EXPECT_FLOAT_EQ(m.NormalisingMatrix().m[3][0], 1.0f);
  EXPECT_FLOAT_EQ(m.NormalisingMatrix().m[3][1], -1.5f);
  m.FitToHeight(6.0f);  // box height 3: scale 2 on every axis
  EXPECT_FLOAT_EQ(m.Scale()[0], 2.0f);
  EXPECT_FLOAT_EQ(m.Scale()[2], 2.0f);
  EXPECT_FLOAT_EQ(m.NormalisingMatrix().m[1][1], 2.0f);
  EXPECT_FLOAT_EQ(m.NormalisingMatrix().m[3][0], 2.0f);
  EXPECT_FLOAT_EQ(m.NormalisingMatrix().m[3][2], -3.0f);
  EXPECT_FLOAT_EQ(m.RadiusScale(), 2.0f);
  m.SetPosition(10, 20, 30);
  EXPECT_FLOAT_EQ(m.WorldMatrix().m[3][0], 12.0f);
  EXPECT_FLOAT_EQ(m.WorldMatrix().m[3][1], 20.0f - 3.0f);
  EXPECT_FLOAT_EQ(m.WorldMatrix().m[3][2], 30.0f - 3.0f);
}

TEST(ModelTest, ZeroBoxesAndMeshesWithoutFaces) {
  EmdMesh empty, point;
  point.vertices = {1, 1, 1, 0, 1, 0};
  Model m = Parsed(WriteEmd({}, {empty, empty}));
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(m.BoundsMin()[a], 0.0f);
    EXPECT_EQ(m.BoundsMax()[a], 0.0f);
  }
  EXPECT_EQ(m.RadiusScale(), 1.0f);
  m.FitToHeight(10.0f);  // no height: the scale stays
  EXPECT_EQ(m.Scale()[1], 1.0f);
  EXPECT_TRUE(std::isfinite(m.WorldMatrix().m[3][1]));
  const Model p = Parsed(WriteEmd({}, {point}));
  EXPECT_EQ(p.BoundsMin()[0], 1.0f);
  EXPECT_EQ(p.BoundsMax()[0], 1.0f);
  EXPECT_EQ(p.RadiusScale(), 1.0f);
  EXPECT_EQ(p.Mesh(0).gpuVertexCount, 0);
  EXPECT_FALSE(p.Mesh(0).animated);
  EXPECT_TRUE(p.Mesh(0).gpuVertices.empty());
}

TEST(ModelTest, AnglesBuildZThenYThenX) {
  Model m;
  auto apply = [&](float x, float y, float z, float out[3]) {
    const gfx::Matrix4& r = m.RotationMatrix();
    for (int c = 0; c < 3; ++c) out[c] = x * r.m[0][c] + y * r.m[1][c] + z * r.m[2][c];
  };
  float p[3];
  m.SetAngles(0, 90, 0);
  apply(1, 0, 0, p);
  EXPECT_NEAR(p[0], 0, 1e-6);
  EXPECT_NEAR(p[2], 1, 1e-6);
  m.SetAngles(0, 0, 90);
  apply(1, 0, 0, p);
  EXPECT_NEAR(p[1], -1, 1e-6);
  m.SetAngles(90, 0, 0);
  apply(0, 1, 0, p);
  EXPECT_NEAR(p[2], -1, 1e-6);
  // Z(az) x Y(ay) x X(ax): Z's turn is applied first.
  m.SetAngles(90, 0, 90);
  apply(1, 0, 0, p);  // Z: (0, -1, 0), then X: (0, 0, 1)
  EXPECT_NEAR(p[0], 0, 1e-6);
  EXPECT_NEAR(p[1], 0, 1e-6);
  EXPECT_NEAR(p[2], 1, 1e-6);
  EXPECT_EQ(m.Angles()[2], 90.0f);
  gfx::Matrix4 id;
  gfx::MatrixIdentity(&id);
  m.SetRotationMatrix(id);
  EXPECT_EQ(m.WorldMatrix().m[0][1], 0.0f);
}

// One mesh centred on the origin with radius 10.
Model TenUnitMesh() {
  const float a = 10.0f / std::sqrt(3.0f);
  EmdMesh mesh;
  mesh.vertices = {-a, -a, -a, 0, 0, 1, a, a, a, 0, 0, 1, a, -a, a, 0, 0, 1};
  mesh.positionIndices = {0, 1, 2};
  return Parsed(WriteEmd({}, {mesh}));
}

TEST(ModelTest, ViewConeBoundaries) {
  Model m = TenUnitMesh();
  ASSERT_NEAR(m.Mesh(0).radius, 10.0f, 1e-5);
  // The square view's cull slope is 1 / tan 34 = 1.4826; a sphere of radius 10 reaches
  // 10 sqrt(1 + 1.4826^2) = 17.88 off the cone's edge.
  const ViewCone wide = ViewCone::OfProjection(1.5398650f * 9 / 16, 1.5398650f);  // 16:9
  struct Case {
    float x, y, z;
    bool visible;
    const ViewCone* cone = nullptr;
  };
  const Case cases[] = {
      {0, 0, -10, false},     {0, 0, -9.9f, true},   // z <= -r is behind the camera
      {0, 0, 150, false},     {0, 0, 149.9f, true},  // z >= r + 140 is too far
      {18.8f, 0, 0, true},    {19, 0, 0, false},     // w = 1 at z = 0
      {0, -18.8f, 0, true},   {0, -19, 0, false},
      {166.8f, 0, 100, true}, {167, 0, 100, false},  // w = |trunc(148.26)| + 1 = 149
      {0, 0, std::numeric_limits<float>::quiet_NaN(), false},
      {1e30f, 0, 1e30f, false},
      // 16:9: across, w = |trunc(100 x 2.6357)| + 1 = 264 and the sphere reaches 28.2 further;
      // up and down as the square view.
      {292.9f, 0, 100, true, &wide}, {293, 0, 100, false, &wide},
      {0, 166.8f, 100, true, &wide}, {0, 167, 100, false, &wide},
  };
  for (const Case& c : cases) {
    m.SetViewCone(c.cone ? *c.cone : ViewCone{});
    gfx::Matrix4 wv;
    gfx::MatrixIdentity(&wv);
    wv.m[3][0] = c.x;
    wv.m[3][1] = c.y;
    wv.m[3][2] = c.z;
    const MeshCull cull = m.CullMesh(0, wv);
    EXPECT_EQ(cull.visible, c.visible) << c.x << " " << c.y << " " << c.z;
  }
}

// A mesh whose bounding sphere reaches into the picture is drawn, wherever it lies: spheres just
// inside each side of the view, at depths from beside the camera to far off, square and wide.
TEST(ModelTest, ASphereThatReachesIntoTheViewIsKept) {
  Model m = TenUnitMesh();
  for (float aspect : {1.0f, 4.0f / 3.0f, 16.0f / 9.0f, 2.4f}) {
    const ViewCone cone = ViewCone::OfProjection(1.5398650f / aspect, 1.5398650f);
    m.SetViewCone(cone);
    for (float z : {0.5f, 3.0f, 10.0f, 40.0f, 120.0f}) {
      for (int axis = 0; axis < 2; ++axis) {
        const float t = axis == 0 ? cone.x : cone.y;
        // The centre 9.9 units outside the view's side plane x = z t, measured square to it.
        const float off = 9.9f * std::sqrt(1 + t * t);
        gfx::Matrix4 wv;
        gfx::MatrixIdentity(&wv);
        (axis == 0 ? wv.m[3][0] : wv.m[3][1]) = z * t + off;
        wv.m[3][2] = z;
        EXPECT_TRUE(m.CullMesh(0, wv).visible) << aspect << " z " << z << " axis " << axis;
      }
    }
  }
}

TEST(ModelTest, SkinningIsTriggeredWithinTheAnimationDistance) {
  Model m = TenUnitMesh();
  m.SetAnimationDistance(85);
  const MeshCull at90 = {true, 90, 10}, at100 = {true, 100, 10};
  EXPECT_FALSE(m.WantsSkin(at90));  // nothing pending yet
  m.SetAnimTime(5);
  EXPECT_TRUE(m.SkinPending());
  EXPECT_TRUE(m.WantsSkin(at90));
  EXPECT_FALSE(m.WantsSkin(at100));
}

// A near form and a far form of one model: two triangles in a box 2 units tall.
Model NearAndFar(const std::string& nearName, const std::string& farName) {
  EmdMesh nearMesh, farMesh;
  nearMesh.name = nearName;
  farMesh.name = farName;
  nearMesh.vertices = Triangle();
  farMesh.vertices = Triangle();
  nearMesh.positionIndices = farMesh.positionIndices = {0, 1, 2};
  nearMesh.boneLinks = {{{0, 1.0f}, {1, 1.0f}, {2, 1.0f}}};
  return Parsed(WriteEmd({}, {nearMesh, farMesh}));
}

TEST(ModelTest, NearAndFarFormsHandOverAtTheDepthTheirNamesGive) {
  struct Case {
    const char* name;
    float nearDepth, farDepth;
  };
  const Case names[] = {
      {"body@near30", 30, 0},   {"far form@far30", 0, 30},  {"x@far12.5", 0, 12.5f}, {"x@near", 0, 0},
      {"x@nearby", 0, 0},       {"x@far-3", 0, 0},          {"x@far0", 0, 0},        {"x@near1e3", 0, 0},
      {"x@near.", 0, 0},        {"plain", 0, 0},            {"@far7", 0, 7},
      // A middle form: the last two tags, one of each kind.
      {"mid@far4@near9", 9, 4}, {"mid@near9@far4", 9, 4},   {"a@near4@near9", 9, 0}, {"a@far4@far9", 0, 9},
      {"a@bad@near9", 9, 0},    {"a@far2@x@near9", 9, 0},   {"a@far-1@near9", 9, 0}, {"@near9@far4", 9, 4},
  };
  for (const Case& c : names) {
    const Model m = NearAndFar(c.name, "other");
    EXPECT_EQ(m.Mesh(0).nearDepth, c.nearDepth) << c.name;
    EXPECT_EQ(m.Mesh(0).farDepth, c.farDepth) << c.name;
  }
  // The box centre's depth decides, times the model's scale: 30 file units are 60 at scale 2.
  Model m = NearAndFar("body@near30", "body far@far30");
  struct Depth {
    float scale, z;
    bool nearShown, farShown;
  };
  const Depth depths[] = {{1, 5, true, false},  {1, 29.9f, true, false}, {1, 30, false, true},
                          {1, 80, false, true}, {2, 59, true, false},    {2, 61, false, true}};
  for (const Depth& d : depths) {
    m.FitToHeight(2.0f * d.scale);
    // The box centre (1, 1, 0) x scale, translated to depth z.
    gfx::Matrix4 wv;
    gfx::MatrixIdentity(&wv);
    for (int a = 0; a < 3; ++a) wv.m[a][a] = d.scale;
    wv.m[3][0] = -d.scale, wv.m[3][1] = -d.scale, wv.m[3][2] = d.z;
    EXPECT_EQ(m.CullMesh(0, wv).visible, d.nearShown) << d.scale << " " << d.z;
    EXPECT_EQ(m.CullMesh(1, wv).visible, d.farShown) << d.scale << " " << d.z;
  }
  // A lower detail level's shorter animation distance brings the switch nearer: 30 x 85 / 120.
  m.SetAnimationDistance(85);
  m.FitToHeight(2.0f);
  for (const Depth& d : {Depth{1, 21.2f, true, false}, Depth{1, 21.3f, false, true}}) {
    gfx::Matrix4 wv;
    gfx::MatrixIdentity(&wv);
    wv.m[3][0] = -1, wv.m[3][1] = -1, wv.m[3][2] = d.z;
    EXPECT_EQ(m.CullMesh(0, wv).visible, d.nearShown) << d.z;
    EXPECT_EQ(m.CullMesh(1, wv).visible, d.farShown) << d.z;
  }
  // The far form never starts the skinning; the near one does within the distance.
  m.SetAnimTime(5);
  MeshCull nearCull = {true, 20, 1}, farCull = {true, 20, 1, true};
  EXPECT_TRUE(m.WantsSkin(nearCull));
  EXPECT_FALSE(m.WantsSkin(farCull));
}

TEST(ModelTest, AMiddleFormIsDrawnBetweenItsTwoDepthsAndSkinned) {
  EmdMesh nearMesh, midMesh, farMesh;
  nearMesh.name = "body@near10";
  midMesh.name = "body mid@far10@near30";
  farMesh.name = "body far@far30";
  for (EmdMesh* m : {&nearMesh, &midMesh, &farMesh}) {
    m->vertices = Triangle();
    m->positionIndices = {0, 1, 2};
  }
  nearMesh.boneLinks = midMesh.boneLinks = {{{0, 1.0f}, {1, 1.0f}, {2, 1.0f}}};
  Model m = Parsed(WriteEmd({}, {nearMesh, midMesh, farMesh}));
  m.FitToHeight(2.0f);
  struct Depth {
    float z;
    bool near, mid, far;
  } depths[] = {{5, true, false, false}, {9.9f, true, false, false}, {10, false, true, false},
                {29.9f, false, true, false}, {30, false, false, true}, {80, false, false, true}};
  for (const Depth& d : depths) {
    gfx::Matrix4 wv;
    gfx::MatrixIdentity(&wv);
    wv.m[3][0] = -1, wv.m[3][1] = -1, wv.m[3][2] = d.z;
    EXPECT_EQ(m.CullMesh(0, wv).visible, d.near) << d.z;
    EXPECT_EQ(m.CullMesh(1, wv).visible, d.mid) << d.z;
    EXPECT_EQ(m.CullMesh(2, wv).visible, d.far) << d.z;
    EXPECT_FALSE(m.CullMesh(1, wv).farForm) << d.z;  // the middle form bends as the near one
    EXPECT_TRUE(m.CullMesh(2, wv).farForm) << d.z;
  }
}

TEST(ModelTest, AnimationTimeWrapsIntoTheClip) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kMax = std::numeric_limits<float>::max();
  struct Case {
    float time;
    uint32_t length, expected;
  };
  // Expected values of the huge times are the exact remainders of the float's integer value.
  const Case cases[] = {
      // Inside [0, L]: as it is.
      {0, 1000, 0}, {-0.0f, 1000, 0}, {1e-30f, 1000, 0}, {999.9f, 1000, 999}, {1000, 1000, 1000},
      {7, 7, 7},
      // Beyond L: into (0, L]; whole lengths give L.
      {1000.5f, 1000, 0}, {2000, 1000, 1000}, {2500.7f, 1000, 500}, {1e10f, 100, 100},
      {16777217.0f, 1000, 216},  // 2^24: the float is 16777216
      {4.4e27f, 7, 3}, {kMax, 1000, 440}, {kMax, 1, 1},
      // Negative: up by whole lengths into (0, L].
      {-5, 1000, 995}, {-3000, 1000, 1000}, {-2500.25f, 1000, 499}, {-1e-30f, 1000, 1000},
      {-4.4e27f, 7, 4}, {-kMax, 1000, 560},
      // Not a time, or no clip: the clip's start.
      {kNaN, 1000, 0}, {kInf, 1000, 0}, {-kInf, 1000, 0}, {50, 0, 0}, {kNaN, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Model::WrapAnimTime(c.time, c.length), c.expected) << c.time << " " << c.length;
  }
  // Every length against times across the whole float range ends within the clip.
  for (uint32_t length : {1u, 3u, 7u, 1000u, 65535u, 0xFFFFFFFFu}) {
    for (float t = 1.0f; std::isfinite(t); t *= 3.7f) {
      for (float s : {t, -t}) {
        const uint32_t w = Model::WrapAnimTime(s, length);
        EXPECT_LE(w, length) << s << " " << length;
      }
    }
  }
}

// Joint 0 moves by (5, 0, 0) at t >= 100 (0 before), joint 1 turns 90 degrees about z.
std::vector<uint8_t> TwoJointSkeleton() {
  const float h = std::sqrt(0.5f);
  EsaJoint move, turn;
  move.positions = {{{0, {0, 0, 0, 0}}, {100, {5, 0, 0, 0}}}};
  move.rotations = {{{0, {0, 0, 0, 1}}}};
  turn.positions = {{{0, {0, 0, 0, 0}}}};
  turn.rotations = {{{0, {0, 0, h, h}}}};
  return WriteEsa({{0, 100}}, {move, turn});
}

TEST(ModelTest, SkinnedPositionsAndNormals) {
  for (bool unwelded : {false, true}) {
    EmdMesh mesh;
    // Vertex 0 on joint 0, vertex 1 half on each, vertex 2 on none; normals +x.
    mesh.vertices = {1, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0};
    if (unwelded) {
      mesh.texCoords = {0, 0, 1, 0, 0, 1};
      mesh.textureIndices = {0, 1, 2};
    }
    mesh.positionIndices = {0, 1, 2};
    mesh.boneLinks = {{{0, 1.0f}, {1, 0.5f}}, {{1, 0.5f}}, {}, {{0, 1.0f}}};  // list 3: no joint
    const std::vector<uint8_t> emd = WriteEmd({}, {mesh});
    Model m = Parsed(emd);
    EXPECT_FALSE(m.SkinVertices());  // no skeleton yet
    const std::vector<uint8_t> esa = TwoJointSkeleton();
    ASSERT_TRUE(m.GetSkeleton().Load("t.esa", esa.data(), esa.size()));
    m.SetAnimTime(200);  // wraps to 100: the end of the clip, joint 0 fully moved
    ASSERT_TRUE(m.SkinVertices());
    const std::vector<MeshVertex>& g = m.Mesh(0).gpuVertices;
    ASSERT_EQ(g.size(), 3u);
    EXPECT_FLOAT_EQ(g[0].x, 6.0f);
    EXPECT_FLOAT_EQ(g[0].nx, 1.0f);
    // Half moved by (5, 0, 0), half turned: (0, 1, 0) -> (-1, 0, 0).
    EXPECT_FLOAT_EQ(g[1].x, 0.5f * 5 + 0.5f * -1);
    EXPECT_FLOAT_EQ(g[1].y, 0.5f);
    // The normal +x half kept, half turned to +y, renormalised.
    EXPECT_NEAR(g[1].nx, std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(g[1].ny, std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(g[1].nz, 0, 1e-6);
    // Named by no link: its rest position and normal.
    EXPECT_EQ(g[2].x, 0.0f);
    EXPECT_EQ(g[2].z, 1.0f);
    EXPECT_EQ(g[2].nx, 1.0f);
    if (unwelded) {
      EXPECT_EQ(g[1].u, 1.0f);  // coordinates untouched by skinning
    }
    m.SetAnimTime(50);  // halfway through the move
    ASSERT_TRUE(m.SkinVertices());
    EXPECT_FLOAT_EQ(m.Mesh(0).gpuVertices[0].x, 3.5f);
  }
}

std::vector<uint8_t> GoodModel() {
  EmdMesh a, b;
  a.material = 1;
  a.vertices = Triangle();
  a.texCoords = {0, 0, 1, 0, 0, 1};
  a.positionIndices = {0, 1, 2};
  a.textureIndices = {0, 1, 2};
  a.boneLinks = {{{0, 1.0f}, {2, 0.5f}}};
  b.vertices = Triangle(1, 1, 1);
  b.positionIndices = {2, 1, 0};
  return WriteEmd({"a.jpg", "b.tga"}, {a, b});
}

TEST(ModelTest, EveryTruncationIsRefusedAndLeavesTheModelEmpty) {
  const std::vector<uint8_t> file = GoodModel();
  Model m = Parsed(file);
  EXPECT_EQ(m.MeshCount(), 2);
  for (size_t n = 6; n < file.size(); ++n) {
    Model t;
    EXPECT_EQ(t.Parse(file.data(), n), kModelFail) << n;
    EXPECT_EQ(t.MeshCount(), 0) << n;
    EXPECT_EQ(t.MaterialCount(), 0) << n;
    EXPECT_EQ(t.BoundsMax()[0], 0.0f) << n;
  }
}

TEST(ModelTest, CorruptedHeadersCountsAndIndicesAreRefused) {
  const std::vector<uint8_t> good = GoodModel();
  auto patch32 = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> f = good;
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return f;
  };
  auto patch8 = [&](size_t at, uint8_t v) {
    std::vector<uint8_t> f = good;
    f[at] = v;
    return f;
  };
  // Offsets in GoodModel: header 6, material count 6..9, materials 46 ("a.jpg") + 46 ("b.tga"), mesh count at 102,
  // mesh a: name "mesh" at 106, material at 111, V at 115, vertices 119.., T at 191, pairs
  // 195.., F at 219, position indices 223.., texture indices 235.., N at 247, list count 251,
  // links 255 (vertex), 259 (weight), 263 (vertex), ...
  const size_t mat = 111, v = 115, t = 191, f = 219, pos = 223, tex = 235, n = 247, list = 251,
               link = 255;
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  const Case cases[] = {
      {"material count above 65535", patch32(6, 0x10002)},
      {"material count past the end", patch32(6, 1000)},
      {"mesh count above 65535", patch32(102, 0x10002)},
      {"mesh count past the end", patch32(102, 3)},
      {"material index past the table", patch32(mat, 2)},
      {"material index below -1", patch32(mat, 0xFFFFFFFE)},
      {"vertex count above 65535", patch32(v, 0x10003)},
      {"vertex count past the end", patch32(v, 60000)},
      {"coordinate count past the end", patch32(t, 60000)},
      {"coordinate count above 65535", patch32(t, 0x10000)},
      {"face count past the end", patch32(f, 60000)},
      {"face count above 65535", patch32(f, 0x10001)},
      {"position index past the vertices", patch32(pos + 4, 3)},
      {"texture index past the coordinates", patch32(tex + 8, 3)},
      {"bone-link lists past the end", patch32(n, 0xFFFFFFFF)},
      {"bone links past the end", patch32(list, 0x20000000)},
      {"bone link to a vertex out of range", patch32(link, 3)},
      {"unterminated material name", [&] {
         std::vector<uint8_t> x(good.begin(), good.begin() + 10 + 40 + 3);
         return x;
       }()},
  };
  for (const Case& c : cases) {
    Model m;
    std::string why;
    EXPECT_EQ(m.Parse(c.file.data(), c.file.size(), &why), kModelFail) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
    EXPECT_EQ(m.MeshCount(), 0) << c.what;
  }
  // A wrong magic or version leaves a loaded model as it was.
  Model m = Parsed(good);
  EXPECT_EQ(m.Parse(patch8(0, 'E').data(), good.size()), kModelFail);
  EXPECT_EQ(m.Parse(patch8(4, 0x01).data(), good.size()), kModelFail);  // version 0x0101
  EXPECT_EQ(m.Parse(nullptr, 0), kModelFail);
  EXPECT_EQ(m.MeshCount(), 2);
  // Bytes after the last mesh are not read.
  std::vector<uint8_t> longer = good;
  longer.insert(longer.end(), 7, 0xEE);
  EXPECT_EQ(Parsed(longer).MeshCount(), 2);
}

TEST(ModelTest, ReleaseDropsGeometryAndKeepsPlacement) {
  Model m = Parsed(GoodModel());
  const std::vector<uint8_t> esa = TwoJointSkeleton();
  ASSERT_TRUE(m.GetSkeleton().Load("t.esa", esa.data(), esa.size()));
  m.SetPosition(1, 2, 3);
  m.Release();
  EXPECT_EQ(m.MeshCount(), 0);
  EXPECT_EQ(m.MaterialCount(), 0);
  EXPECT_FALSE(m.GetSkeleton().IsLoaded());
  EXPECT_EQ(m.Position()[1], 2.0f);
  EXPECT_FALSE(m.SkinVertices());
}

}  // namespace

namespace {

TEST(ModelTest, VectorAndScalarSkinningAgree) {
  // 60 vertices with one to three links each to three moving, turning joints.
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
  };
  EmdMesh mesh;
  mesh.boneLinks.resize(3);
  for (uint32_t i = 0; i < 60; ++i) {
    const float n[3] = {next() - 0.5f, next() - 0.5f, next() + 0.1f};
    mesh.vertices.insert(mesh.vertices.end(), {10 * next(), 10 * next(), 10 * next(), n[0], n[1], n[2]});
    const int links = 1 + static_cast<int>(i % 3);
    for (int l = 0; l < links; ++l) mesh.boneLinks[(i + l) % 3].push_back({i, 1.0f / links});
  }
  for (uint32_t i = 0; i + 2 < 60; i += 3) mesh.positionIndices.insert(mesh.positionIndices.end(), {i, i + 1, i + 2});
  std::vector<EsaJoint> joints(3);
  for (int j = 0; j < 3; ++j) {
    const float a = 0.4f * (j + 1);
    joints[j].positions = {{{0, {0, 0, 0, 0}}, {1000, {float(j), 2, -1, 0}}}};
    joints[j].rotations = {{{0, {0, 0, 0, 1}}, {1000, {std::sin(a), 0, 0, std::cos(a)}}}};
    joints[j].bind[12] = 0.5f * j;
  }
  const std::vector<uint8_t> emd = WriteEmd({}, {mesh}), esa = WriteEsa({{0, 1000}}, joints);
  Model m;
  ASSERT_EQ(m.Parse(emd.data(), emd.size()), kModelOk);
  ASSERT_TRUE(m.GetSkeleton().Load("t.esa", esa.data(), esa.size()));
  const bool vector = Model::SetVectorSkinning(true);
  m.SetAnimTime(617);
  m.SkinVertices();
  const std::vector<MeshVertex> a = m.Mesh(0).gpuVertices;
  EXPECT_FALSE(Model::SetVectorSkinning(false));
  m.SkinVertices();
  const std::vector<MeshVertex>& b = m.Mesh(0).gpuVertices;
  Model::SetVectorSkinning(vector);
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i].x, b[i].x, 1e-4) << i;
    EXPECT_NEAR(a[i].y, b[i].y, 1e-4) << i;
    EXPECT_NEAR(a[i].z, b[i].z, 1e-4) << i;
    EXPECT_NEAR(a[i].nx, b[i].nx, 1e-5) << i;
    EXPECT_NEAR(a[i].ny, b[i].ny, 1e-5) << i;
    EXPECT_NEAR(a[i].nz, b[i].nz, 1e-5) << i;
    EXPECT_NEAR(a[i].nx * a[i].nx + a[i].ny * a[i].ny + a[i].nz * a[i].nz, 1.0f, 1e-5) << i;
  }
  EXPECT_NE(a[5].x, mesh.vertices[30]);  // really moved
}

}  // namespace
