"""Writes the two tiny ONNX models the model-service tests load (tests/fixtures/)."""
import pathlib
import sys

import torch


class ChannelMeans(torch.nn.Module):
    """Output [1, 4]: the mean of each normalised input plane (R, G, B), then a constant 1."""

    def forward(self, x):
        means = x.mean(dim=(2, 3))
        return torch.cat([means, torch.ones(1, 1)], dim=1)


def export(model, shape, path):
    torch.onnx.export(model, torch.zeros(shape), str(path), input_names=["input"], output_names=["output"],
                      opset_version=13)
    print(path, path.stat().st_size, "bytes")


def main():
    out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures")
    out.mkdir(parents=True, exist_ok=True)
    # Takes the application's input shape, so a real run can be checked against known numbers.
    export(ChannelMeans(), (1, 3, 224, 224), out / "model_channel_means.onnx")
    # Declares another input shape: the runtime rejects the application's tensor.
    export(ChannelMeans(), (1, 3, 32, 32), out / "model_small_input.onnx")


if __name__ == "__main__":
    main()
