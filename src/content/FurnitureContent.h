#pragma once

class Engine;

// The palm box, the chest, the bed and the furniture: their templates, low-poly models and
// colliders ("pfb_palmBox", "pfb_chest", "pfb_bed", "pfb_table", "pfb_bench", "pfb_chair",
// "pfb_standingTorch").
void buildFurnitureTemplates(Engine& engine);
