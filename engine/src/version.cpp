/*
 * Defines a single global integer, initialised to zero, in its own namespace.
 */
namespace engine_layer {
int placeholder = 0;
}
