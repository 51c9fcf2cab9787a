// Layer placeholder until its first component lands; keeps the static library non-empty.
namespace game_layer { int placeholder = 0; }
