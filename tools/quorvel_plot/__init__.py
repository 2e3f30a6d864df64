"""quorvel-plot: figures and report pages of quorvel's results."""
