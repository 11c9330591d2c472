#pragma once

class Engine;
class Transform;

// The environment's part of the scene: the weather system under the systems container, the
// hour-of-day colouring of sky and sea, and the automatic quality chooser.

// Adds the "WeatherSystem" child to the systems container (it needs no other system).
void addEnvironmentSystems(Engine& engine, Transform* systemsContainer);
// Adds the "Daytime" object (sky and water colours by hour) and the "AutoQualityChooser" object,
// which the options screen shows for automatic quality and hides for a fixed level.
void buildEnvironment(Engine& engine);
