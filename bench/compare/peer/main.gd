extends Node
# Puts N tickers under this node, lets the frames settle, then times a run of frames.
const Ticker = preload("res://ticker.gd")
var count = 10000
var warmup = 60
var timed = 300
var frame = 0
var started = 0

func _ready():
	for arg in OS.get_cmdline_args():
		if arg.begins_with("--nodes="):
			count = int(arg.substr(8))
	for i in range(count):
		var t = Node.new()
		t.set_script(Ticker)
		add_child(t)

func _process(_delta):
	frame += 1
	if frame == warmup:
		started = OS.get_ticks_usec()
	elif frame == warmup + timed:
		var us = float(OS.get_ticks_usec() - started) / timed
		print("frame_us %f" % us)
		get_tree().quit()
